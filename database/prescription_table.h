// Finding the base's prescription table among its data tables.
#pragma once

#include <string>

namespace database {

// What RechercherTablePrescription answers when no table qualifies.
inline constexpr char kNoPrescriptionTable[] = "erreur";

// The first key of section DataBases of `baseFolder`/EDITOR.INI, in file
// order, whose description (upper-cased, letters a to z only) contains
// "PRESCRIP" and which is a plain name (letters, digits and underscores),
// with its letter case as written; "erreur" when there is none, the file or
// the section missing included.
std::string RechercherTablePrescription(const std::string& baseFolder);

}  // namespace database
