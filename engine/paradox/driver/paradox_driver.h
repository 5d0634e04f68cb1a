// The driver of the file-based flavour: a folder of Paradox tables.
//
// Parameters: PATH=<folder> (required, an existing folder) and
// LANGDRIVER=<language driver> (optional, the code page of the tables it
// creates, see paradox_connection.h). Names in any case.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/driver.h"

namespace engine::paradox {

class ParadoxDriver : public Driver {
 public:
  std::string Name() const override { return "PARADOX"; }
  std::unique_ptr<Connection> Connect(const std::vector<std::string>& params) override;
};

}  // namespace engine::paradox
