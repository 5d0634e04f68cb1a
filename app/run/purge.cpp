/*
 * Empties the destination tables one after the other through run.T and resets their identifier
 * counters. PurgeBase takes the list of tables first, then empties the fixed ones, thins out the
 * bank accounts and empties the listed DATA tables. Each helper closes run.T before giving it
 * another table name and leaves it closed for the next.
 */
#include "app/run/purge.h"

#include <QCollator>
#include <algorithm>

#include "app/run/base_confinement.h"
#include "database/names.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "stages/run_context.h"
#include "stages/run_rules.h"

namespace app {

namespace names = database::names;

namespace {

// SQL server names longer than this are not DATA tables of the base.
constexpr size_t kMaxSqlTableNameLength = 10;

// SQL server names come qualified by their owner ("DBO.PATIENTS").
void KeepSqlServerNames(std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (std::string name : names) {
    if (name.find("DBO.") != std::string::npos) name = name.substr(4, 100);
    // The length is measured once the owner is cut: DBO.DATA123456 leaves ten characters and is
    // kept, one more character and the name is dropped.
    if (name.size() <= kMaxSqlTableNameLength) kept.push_back(name);
  }
  names.swap(kept);
}

void CutParadoxExtensions(std::vector<std::string>& names) {
  for (std::string& name : names) {
    const size_t dot = name.find('.');
    if (dot != std::string::npos) name.erase(dot);
  }
}

void SortIgnoringCase(std::vector<std::string>& names) {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // The names are Windows-1252 bytes, so both are converted before the collator compares them.
  // Names that differ only by case keep their listed order.
  std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    return collator.compare(platform::AnsiToQString(a), platform::AnsiToQString(b)) < 0;
  });
}

void EmptyAndReset(stages::RunContext& run, const std::string& table) {
  run.T.Close();
  run.T.SetTableName(table);
  run.T.EmptyTable();
  run.IdValues.UpdateIDValues(table, 0, true);
  run.T.Close();
}

// Only the bank accounts of user 1 survive.
void ThinOutBankAccounts(stages::RunContext& run) {
  run.T.Close();
  run.T.SetTableName(names::kCpbanks);
  run.IdValues.UpdateIDValues(names::kCpbanks, 4, true);
  run.T.Open();
  run.T.First();
  // The loop counts on Delete leaving the cursor on the row that follows: a Next after it would
  // step over a row without testing its user.
  while (!run.T.Eof()) {
    if (run.T.FieldByName(names::kMedecinsIdMixedCase).AsInteger() == 1) {
      run.T.Next();
    } else {
      run.T.Delete();
    }
  }
  run.T.Close();
}

}  // namespace

const std::vector<std::string>& PurgedTables() {
  static const std::vector<std::string> tables = {names::kMedecins, names::kMedtrait, names::kPatients,
                                                  names::kPatmedtr, names::kAnteced,  names::kMotconsu,
                                                  names::kImages,   names::kLetters};
  return tables;
}

// Upper-casing comes first because the tests on "DBO." and "DATA" are case-sensitive, and the
// owner must be gone before the prefix test: "dbo.Data1" becomes "DBO.DATA1", then "DATA1", and
// stays.
std::vector<std::string> DataTablesOf(const std::vector<std::string>& listed, bool isSqlBase) {
  std::vector<std::string> names;
  for (const std::string& name : listed) names.push_back(platform::UpperAscii(name));
  if (isSqlBase) {
    KeepSqlServerNames(names);
  } else {
    CutParadoxExtensions(names);
  }
  SortIgnoringCase(names);
  std::erase_if(names, [](const std::string& name) { return name.compare(0, 4, "DATA") != 0; });
  return names;
}

void PurgeBase(stages::RunContext& run) {
  // Placed ahead of the first EmptyTable, so an exception here leaves the tables as they were.
  if (!run.IsSqlBase) CheckTablesStayInside(run.DB1.ResolvedParam("PATH"));
  const std::vector<std::string> listed = run.DB1.connection().TableNames();
  if (run.IsSqlBase) {
    // The former format must be read before the next line replaces it, or the run would keep its
    // own format as the one to return to.
    run.SavedShortDateFormat = platform::ShortDateFormat();
    platform::SetShortDateFormat(stages::kSqlShortDateFormat);
  }
  run.TableNames = DataTablesOf(listed, run.IsSqlBase);
  run.ScratchList.clear();

  run.view.SetStatus(platform::Ansi("Purge des données"));
  run.view.Yield();

  for (const std::string& table : PurgedTables()) EmptyAndReset(run, table);
  ThinOutBankAccounts(run);
  for (const std::string& table : run.TableNames) EmptyAndReset(run, table);
}

}  // namespace app
