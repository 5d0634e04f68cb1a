// The child program of the kill test: writes the steps of kill_workload.h
// into two new tables of FOLDER.
//
//   paradox_kill_child FOLDER 0      runs to the end and prints "writes N":
//                                    how many points of writing it passed
//   paradox_kill_child FOLDER N      kills itself (SIGKILL) at the Nth point
//   paradox_kill_child FOLDER 0 more then writes every row of KEYED again
//                                    (edited, or deleted and inserted), pass
//                                    after pass (from the creation of
//                                    FOLDER/PASSES), until FOLDER/STOP exists:
//                                    for readers to read meanwhile
//
// A point is the start of a write to a table file or the middle of one
// (table_file.h): the same run passes the same points, so that the test
// spreads its kills over the run without timing anything.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/engine_error.h"
#include "engine/paradox/files/paradox_table.h"
#include "engine/paradox/files/table_file.h"
#include "kill_workload.h"

namespace {

using engine::Value;
using engine::paradox::ParadoxTable;
using namespace engine::paradox::testing;

long writePoints = 0;
long killAt = 0;

void CountWritePoint() {
  if (++writePoints == killAt) std::raise(SIGKILL);
}

int64_t KeyedPosition(ParadoxTable& table, int id) {
  const auto position = table.FindPrimaryKey({Value::Integer(id)});
  if (!position) {
    std::fprintf(stderr, "row %d not found\n", id);
    std::exit(3);
  }
  return *position;
}

std::vector<Value> PlainValues(const PlainRow& row, bool numbered) {
  return {numbered ? Value::Integer(row.number) : Value(), Value::Text(row.text), Value::Integer(row.Control())};
}

constexpr int kMostPasses = 5000;  // should the test never say stop

void Run(const std::string& folder, bool more) {
  auto keyed = ParadoxTable::Create(folder + "/KEYED.DB", KeyedKillSchema(), {7, 437, 1});
  auto plain = ParadoxTable::Create(folder + "/PLAIN.DB", PlainKillSchema(), {7, 437, 1});
  KillModel model;
  for (const KillStep& step : KillSteps()) {
    model.Apply(step);
    switch (step.kind) {
      case KillStep::Kind::KeyedInsert: keyed->InsertRow(step.keyed.Values()); break;
      case KillStep::Kind::KeyedUpdate:
        keyed->UpdateRow(KeyedPosition(*keyed, step.keyed.id), step.keyed.Values());
        break;
      case KillStep::Kind::KeyedDelete: keyed->DeleteRow(KeyedPosition(*keyed, step.keyed.id)); break;
      case KillStep::Kind::PlainAppend: plain->InsertRow(PlainValues(model.plain.back(), false)); break;
      case KillStep::Kind::PlainUpdate:
        plain->UpdateRow(step.position, PlainValues(model.plain[static_cast<size_t>(step.position)], true));
        break;
      case KillStep::Kind::PlainDelete: plain->DeleteRow(step.position); break;
      case KillStep::Kind::PlainEmpty: plain->Empty(); break;
    }
  }
  if (more) std::fclose(std::fopen((folder + "/PASSES").c_str(), "w"));
  for (int pass = 1; more && pass <= kMostPasses && !std::filesystem::exists(folder + "/STOP"); ++pass) {
    for (auto& [id, row] : model.keyed) {
      row.name = "passe " + std::to_string(pass);
      row.note = NoteFor(id + pass);  // memos freed and written again
      if (id % 2 == 0) {
        keyed->UpdateRow(KeyedPosition(*keyed, id), row.Values());
      } else {  // blocks emptied, freed, split and added
        keyed->DeleteRow(KeyedPosition(*keyed, id));
        keyed->InsertRow(row.Values());
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: paradox_kill_child FOLDER KILL_AT [more]\n");
    return 2;
  }
  killAt = std::atol(argv[2]);
  engine::paradox::testing::SetWriteObserver(CountWritePoint);
  try {
    Run(argv[1], argc == 4 && std::string(argv[3]) == "more");
  } catch (const engine::EngineError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::printf("writes %ld\n", writePoints);
  return 0;
}
