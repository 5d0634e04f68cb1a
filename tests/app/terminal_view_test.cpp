// The terminal view's progress line and its questions, with the terminal
// stood in for by memory streams.
#include "app/cli/terminal_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/cli/progress_line.h"
#include "app/run/required_export_files.h"
#include "platform/ansi_text.h"

namespace {

using app::FormatProgress;
using app::Progress;
using stages::MessageAnswer;

// Fills in only the figures of one step. The stage number and the whole run's share and times keep
// their defaults, so the formatted line has no "3/8" in front and no "total" part at the end.
Progress StepProgress(const char* step, int64_t done, std::optional<int64_t> total, double seconds) {
  Progress progress;
  progress.step = step;
  progress.done = done;
  progress.total = total;
  progress.seconds = seconds;
  return progress;
}

TEST(ProgressLineTest, ShowsTheStepTheCountsTheRateAndABarWhenTheTotalIsKnown) {
  // 8000 of 20000 is 40 %, so 8 of the bar's 20 cells are filled, and 8000 records in 6.4 s make
  // 1250 a second.
  Progress progress = StepProgress("Patients", 8000, 20000, 6.4);
  EXPECT_EQ(FormatProgress(progress, 100),
            "Patients [########------------] 40 %  8 000 / 20 000 enr.  1 250 enr./s");
  // Without a total there is nothing to take a share of: the bar, the percentage and the "/ 20
  // 000" go, while the count and the rate stay.
  progress.total.reset();
  EXPECT_EQ(FormatProgress(progress, 100), "Patients  8 000 enr.  1 250 enr./s");
  // Too narrow for the bar: the counts stay; narrower still: cut.
  EXPECT_EQ(FormatProgress(StepProgress("Détail", 5, 10, 0), 20), "Détail  5 / 10 enr.");
  // The width counts characters, not bytes: "Détail" and its two blanks fill 8 columns although
  // the "é" takes two bytes in UTF-8.
  EXPECT_EQ(FormatProgress(StepProgress("Détail", 5, 10, 0), 8), "Détail  ");
  EXPECT_EQ(app::GroupThousands(1234567), "1 234 567");
}

// The whole run's figures come after the step's; a narrow terminal loses
// the bar, then the rate, then the time so far, before the time left.
TEST(ProgressLineTest, TheStageNumberAndTheWholeRunsShareAndTimes) {
  Progress progress = StepProgress("Patients", 8000, 20000, 6.4);
  progress.stage = 3;
  progress.stages = 8;
  // The share is cut down, not rounded: 0.236 shows as 23 %.
  progress.overall = 0.236;
  progress.elapsed = 80;
  progress.remaining = 270;
  // The full line takes 118 columns. At 100 the bar and its percentage go, leaving 90; at 80 the
  // rate goes too, leaving 76; at 70 the time so far goes, leaving 64.
  const struct {
    int width;
    const char* line;
  } cases[] = {
      {200,
       "3/8 Patients [########------------] 40 %  8 000 / 20 000 enr.  1 250 enr./s"
       " | total 23 %, 1 min 20 s, reste 4 min 30 s"},
      {100, "3/8 Patients  8 000 / 20 000 enr.  1 250 enr./s | total 23 %, 1 min 20 s, reste 4 min 30 s"},
      {80, "3/8 Patients  8 000 / 20 000 enr. | total 23 %, 1 min 20 s, reste 4 min 30 s"},
      {70, "3/8 Patients  8 000 / 20 000 enr. | total 23 %, reste 4 min 30 s"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatProgress(progress, c.width), c.line) << c.width;
}

// A terminal whose keyboard types `typed`; what the view writes is kept.
class FakeTerminal {
 public:
  explicit FakeTerminal(const std::string& typed) : typed_(typed) {
    // The stream reads straight from the bytes of typed_, so the text must be the object's own
    // copy and stay unchanged while in_ is open.
    in_ = fmemopen(typed_.data(), typed_.size(), "r");
    out_ = open_memstream(&outBuffer_, &outSize_);
    err_ = open_memstream(&errBuffer_, &errSize_);
  }
  ~FakeTerminal() {
    // The streams are closed before their buffers are freed, because closing a memory stream still
    // writes to its buffer and may move it. The buffers come from malloc and belong to the caller.
    std::fclose(in_);
    std::fclose(out_);
    std::fclose(err_);
    std::free(outBuffer_);
    std::free(errBuffer_);
  }
  // The streams stay owned by this object, so it must outlive the view that receives them; the
  // tests declare it first.
  app::TerminalStreams Streams(bool interactive, bool outIsTerminal = false) {
    return {out_, err_, in_, outIsTerminal, interactive};
  }
  std::string Out() {
    // The buffer pointer and its size are only up to date after a flush. The text returned is
    // everything written since the start.
    std::fflush(out_);
    return std::string(outBuffer_, outSize_);
  }
  std::string Err() {
    std::fflush(err_);
    return std::string(errBuffer_, errSize_);
  }

 private:
  std::string typed_;
  FILE* in_;
  FILE* out_;
  FILE* err_;
  char* outBuffer_ = nullptr;
  size_t outSize_ = 0;
  char* errBuffer_ = nullptr;
  size_t errSize_ = 0;
};

TEST(TerminalViewTest, QuestionsAreAskedOnATerminalAndAnsweredNoWithoutOne) {
  const std::string question = platform::Ansi("Souhaitez-vous quitter le mode debug ?");
  // Each call gets a new terminal and a new view, so no answer or unread input passes from one
  // case to the next.
  const auto ask = [&](const std::string& typed, bool interactive, bool confirmed,
                       const std::string& text) {
    FakeTerminal terminal(typed);
    app::TerminalSettings settings;
    settings.confirmed = confirmed;
    app::TerminalView view(settings, terminal.Streams(interactive));
    return view.ShowMessage(stages::MessageKind::Confirmation, text,
                            stages::ButtonYes | stages::ButtonNo);
  };
  EXPECT_EQ(ask("o\n", true, false, question), MessageAnswer::Yes);
  // An answer that is not understood leads to another line being read, and case does not matter in
  // "NON".
  EXPECT_EQ(ask("peut-être\nNON\n", true, false, question), MessageAnswer::No);
  // The end of the input is reported as Closed, distinct from a typed no.
  EXPECT_EQ(ask("", true, false, question), MessageAnswer::Closed);
  // Without an interactive terminal the waiting "o" does not count.
  EXPECT_EQ(ask("o\n", false, false, question), MessageAnswer::No);
  // The confirmed setting answers yes to the run's own confirmation text, not to other questions.
  EXPECT_EQ(ask("", false, true, question), MessageAnswer::No);
  EXPECT_EQ(ask("", false, true, app::ConfirmationText()), MessageAnswer::Yes);
  EXPECT_EQ(ask("", false, false, app::ConfirmationText()), MessageAnswer::No);
}

TEST(TerminalViewTest, MessagesAndLogLinesReachTheirStreamsInUtf8) {
  FakeTerminal terminal("");
  app::TerminalView view({}, terminal.Streams(false));
  view.AddLogLine(platform::Ansi("Le patient n°7 n'a pas pu être importé"));
  EXPECT_EQ(view.ShowMessage(stages::MessageKind::Error, platform::Ansi("Erreur d'accès\rà la table"),
                             stages::ButtonOk),
            MessageAnswer::Ok);
  view.ShowMessage(stages::MessageKind::Information, "Fin de\r\nligne", stages::ButtonOk);
  EXPECT_EQ(terminal.Out(), "Le patient n°7 n'a pas pu être importé\nFin de\nligne\n");
  EXPECT_EQ(terminal.Err(), "Erreur d'accès\nà la table\n");
  // The lookup takes the message as it was given to ShowMessage, in ANSI and with its bare
  // carriage return, not as it was printed.
  EXPECT_TRUE(view.PrintedOnErrorStream(platform::Ansi("Erreur d'accès\rà la table")));
}

// On a terminal the progress line numbers the stage among those planned
// and, from its records, gives the whole run's share.
TEST(TerminalViewTest, TheProgressLineNumbersTheStageAndGivesTheWholeRunsShare) {
  FakeTerminal terminal("");
  app::TerminalView view({}, terminal.Streams(false, true));
  // Two stages of 4 records make a run of 8. Starting the second counts the first as done, 4 of 8,
  // hence the 50 % expected below.
  view.StagesPlanned({{"Patients", "GLB PATIENT.txt", 4}, {"Consultations", "CON CONSULTATION.txt", 4}});
  view.StepStarting("Patients", "GLB PATIENT.txt");
  view.SetStatus("Importation des patients");
  view.AddLogLine("4 patients");  // redraws the progress after the line
  view.StepStarting("Consultations", "CON CONSULTATION.txt");
  const std::string out = terminal.Out();
  // The searched text stops before the times, which depend on the clock.
  EXPECT_NE(out.find("\r\033[K1/2 Patients [--------------------] 0 %  0 / 4 enr. | total 0 %, "), std::string::npos)
      << out;
  EXPECT_NE(out.find("4 patients\n\r\033[K1/2 Patients"), std::string::npos) << out;
  EXPECT_NE(out.find("\r\033[K2/2 Consultations [--------------------] 0 %  0 / 4 enr. | total 50 %, "),
            std::string::npos)
      << out;
}

}  // namespace
