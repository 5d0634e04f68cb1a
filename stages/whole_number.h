// Codes of the export read as whole numbers, the way the stages convert them
// (exportfiles/whole_number.h): "007" -> 7; a text that is no 32-bit whole
// number raises platform::ConversionError
// "'<text>' n'est pas une valeur entière correcte".
#pragma once

#include "exportfiles/whole_number.h"

namespace stages {

using exportfiles::WholeNumber;

}  // namespace stages
