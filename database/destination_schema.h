// The destination base as data: every table, field, key and search index that
// the import, the purge and the base checks name, with realistic kinds and
// sizes for what the export gives.
//
// Creating an empty base is a loop over DestinationTables():
//
//   for (const engine::TableSchema& table : database::DestinationTables())
//     connection.CreateTable(table);
//
// then the rows a new base holds and its settings files, which
// tools/base/destination_base.h adds for a sample base. The names of the
// tables and fields the run writes are constants of names.h.
//
// Conventions of the tables:
// - the primary key is the leading identifier field(s) (keyFieldCount);
// - a DATA table's first field is its identifier, named the table's name +
//   "_ID", and it keeps PATIENTS_ID, DATE_CONSULTATION and MOTCONSU_ID;
// - a Memo's size is the part of the text kept in the row (Paradox);
// - field names keep the letter case the stages use (Letters_ID, FileName,
//   Medecins_ID...); the engine compares names without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/field_def.h"

namespace database {

struct SchemaOptions {
  // A base may lack TELEPHONE_PORTABLE, NOM_DE_JEUNE_FILLE and
  // ANCIEN_NUMERO_DE_DOSSIER; the patients stage adds them when missing.
  bool optionalPatientFields = true;
};

// The data table that keeps the prescriptions in the bases we create; the
// import finds it through EDITOR.INI, never by this name.
inline constexpr std::string_view kPrescriptionTable = "DATA3";

std::vector<engine::TableSchema> DestinationTables(const SchemaOptions& options = {});

// The three patient fields a base may lack, in the order in which the
// patients stage checks them, with the sizes it gives them when it adds them.
const std::vector<engine::FieldDef>& OptionalPatientFields();

// The five tables whose files mark a folder as a Paradox base, as the
// connection set-up names them ("patients" -> patients.db).
const std::vector<std::string>& ParadoxMarkerTables();

// The table of that name, without regard to letter case; nullptr when absent.
const engine::TableSchema* FindTable(const std::vector<engine::TableSchema>& tables,
                                     std::string_view name);
// The field of that name, without regard to letter case; nullptr when absent.
const engine::FieldDef* FindField(const engine::TableSchema& table, std::string_view name);

}  // namespace database
