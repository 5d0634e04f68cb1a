// What the kill test's child program writes, step by step, into two tables
// (one keyed, with long memos; one without key, numbered by the table),
// and what the tables hold after each step, for the test to tell which
// step a killed child's tables stand at. The steps follow an import's
// patterns: appends, inserts out of key order (block splits), edits in
// place, deletes (blocks emptied and merged), a table emptied and filled
// again.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/field_def.h"
#include "engine/value.h"

namespace engine::paradox::testing {

inline TableSchema KeyedKillSchema() {
  return {"KEYED",
          {{"ID", FieldType::Long, 0},
           {"GROUPE", FieldType::Long, 0},
           {"NOM", FieldType::Alpha, 40},
           {"NOTE", FieldType::Memo, 10},
           {"CONTROLE", FieldType::Long, 0}},
          1,
          {}};
}

inline TableSchema PlainKillSchema() {
  return {"PLAIN",
          {{"NUMERO", FieldType::AutoInc, 0}, {"TEXTE", FieldType::Alpha, 60}, {"CONTROLE", FieldType::Long, 0}},
          0,
          {}};
}

// The control value of a row: a row whose last field does not match its
// other fields was read half written.
inline int64_t ControlOf(const std::vector<std::string>& texts) {
  uint32_t hash = 2166136261u;
  for (const std::string& text : texts) {
    for (const char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    hash = (hash ^ 0xFFu) * 16777619u;
  }
  return hash & 0x7FFFFFFF;
}

struct KeyedRow {
  int id = 0;
  int group = 0;
  std::string name;
  std::string note;  // empty: null
  int64_t Control() const { return ControlOf({std::to_string(id), std::to_string(group), name, note}); }
  std::vector<Value> Values() const {
    return {Value::Integer(id), Value::Integer(group), Value::Text(name), note.empty() ? Value() : Value::Text(note),
            Value::Integer(Control())};
  }
};

struct PlainRow {
  int number = 0;
  std::string text;
  int64_t Control() const { return ControlOf({std::to_string(number), text}); }
};

struct KillStep {
  enum class Kind { KeyedInsert, KeyedUpdate, KeyedDelete, PlainAppend, PlainUpdate, PlainDelete, PlainEmpty };
  Kind kind;
  KeyedRow keyed;      // the keyed row inserted or written (KeyedDelete: its id)
  int64_t position = 0;  // PlainUpdate, PlainDelete
  std::string text;    // PlainAppend, PlainUpdate
};

// The tables' content as the steps leave it.
struct KillModel {
  std::map<int, KeyedRow> keyed;
  std::vector<PlainRow> plain;
  int lastNumber = 0;

  void Apply(const KillStep& step) {
    switch (step.kind) {
      case KillStep::Kind::KeyedInsert:
      case KillStep::Kind::KeyedUpdate: keyed[step.keyed.id] = step.keyed; break;
      case KillStep::Kind::KeyedDelete: keyed.erase(step.keyed.id); break;
      case KillStep::Kind::PlainAppend: plain.push_back({++lastNumber, step.text}); break;
      case KillStep::Kind::PlainUpdate: plain[static_cast<size_t>(step.position)].text = step.text; break;
      case KillStep::Kind::PlainDelete: plain.erase(plain.begin() + step.position); break;
      case KillStep::Kind::PlainEmpty: plain.clear(); break;
    }
  }
};

inline std::string NoteFor(int n) {
  if (n % 11 == 0) return std::string(2500 + n % 700, static_cast<char>('a' + n % 26));  // a block of its own
  if (n % 3 == 0) return "note " + std::to_string(n) + std::string(static_cast<size_t>(n % 90), 'm');
  return n % 3 == 1 ? std::string() : "n" + std::to_string(n % 100);
}

inline std::vector<KillStep> KillSteps() {
  std::vector<KillStep> steps;
  KillModel model;
  auto add = [&](KillStep step) {
    model.Apply(step);
    steps.push_back(std::move(step));
  };
  auto keyedAt = [&](size_t index) {
    auto it = model.keyed.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(index % model.keyed.size()));
    return it->second;
  };
  auto plainStep = [](KillStep::Kind kind, int64_t position, std::string text) {
    KillStep step{kind, {}, position, std::move(text)};
    return step;
  };
  // Inserts out of key order, and appends to the other table.
  for (int i = 1; i <= 900; ++i) {
    const int id = static_cast<int>((int64_t{i} * 7919) % 100003);
    add({KillStep::Kind::KeyedInsert, {id, i % 7, "nom " + std::to_string(id), NoteFor(i)}, 0, {}});
    if (i % 2 == 0) add(plainStep(KillStep::Kind::PlainAppend, 0, "ligne " + std::to_string(i)));
  }
  // Edits, deletes (the first rows of the plain table: its first block
  // empties and takes the next one's rows), more inserts.
  for (int i = 1; i <= 700; ++i) {
    KeyedRow row = keyedAt(static_cast<size_t>(i) * 31);
    switch (i % 5) {
      case 0:
      case 1:
        row.name = "modifie " + std::to_string(i);
        row.note = NoteFor(i + 1);
        add({KillStep::Kind::KeyedUpdate, row, 0, {}});
        break;
      case 2: add({KillStep::Kind::KeyedDelete, row, 0, {}}); break;
      case 3: add({KillStep::Kind::KeyedInsert, {100003 + i, i % 5, "fin " + std::to_string(i), NoteFor(i)}, 0, {}}); break;
      default:
        if (!model.plain.empty())
          add(plainStep(KillStep::Kind::PlainUpdate, (i * 17) % static_cast<int64_t>(model.plain.size()),
                        "modifiee " + std::to_string(i)));
    }
    if (i % 3 == 0 && !model.plain.empty()) add(plainStep(KillStep::Kind::PlainDelete, 0, {}));
  }
  add(plainStep(KillStep::Kind::PlainEmpty, 0, {}));
  for (int i = 1; i <= 200; ++i) add(plainStep(KillStep::Kind::PlainAppend, 0, "apres vidage " + std::to_string(i)));
  return steps;
}

}  // namespace engine::paradox::testing
