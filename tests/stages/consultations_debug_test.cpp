// The debug mode of the consultations where the operator meets it: in the
// window on Qt's offscreen platform, its boxes answered by clicks, and with
// `qnimport import --debug`, where without a terminal every question is
// answered "Non" and the mode stays on.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/window/main_window.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "platform/files.h"
#include "tests/support/box_answerer.h"
#include "tests/support/program.h"
#include "tests/support/test_base.h"
#include "tests/support/test_exports.h"

namespace {

using testing_support::BoxAnswerer;
using testing_support::TestBase;

// Three dated consultations and one without a date, which shows no box. The
// first date is written without its leading zeros, so that what the
// conversion gives differs from the text it was given.
const std::vector<std::string> kConsultations = {
    "CODE PATIENT;CODETITRE;CODE MEDECIN;DONNEES;DATE", "12;7;1;Toux;5/3/2001 09:00:00",
    "14;11;1;Rien;", "12;9;2;Contrôle;25/12/2003 16:30:00", "13;8;1;Suivi;06/04/2001"};

class ConsultationsDebugTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("QNIMPORT_ENGINE_CONFIG", QFile::encodeName(config_.filePath("engine.cfg")));
    platform::SetShortDateFormat("dd/mm/yyyy");
    platform::SetDateSeparator('/');
    session_ = engine::CreateStandardSession();
    exportFolder_ = platform::QStringToAnsi(export_.path()) + "/export";
    testing_support::WriteMinimalExport(exportFolder_);
    testing_support::WriteExportFile(exportFolder_, "CON CONSULTATION.txt", kConsultations);
  }

  void TearDown() override {
    platform::SetShortDateFormat("dd/mm/yyyy");
    platform::SetDateSeparator('/');
  }

  std::unique_ptr<TestBase> MakeBase(TestBase::Flavour flavour) {
    auto base = std::make_unique<TestBase>(*session_, flavour);
    base->CreateStandardTables();
    base->CloseDirect();
    return base;
  }

  QTemporaryDir config_;
  QTemporaryDir export_;
  std::string exportFolder_;
  std::unique_ptr<engine::Session> session_;
};

TEST_F(ConsultationsDebugTest, TheWindowShowsEachDateUntilYesUnticksTheDebugBox) {
  const std::unique_ptr<TestBase> base = MakeBase(TestBase::Flavour::Paradox);
  auto window = std::make_unique<app::MainWindow>(*session_);
  window->show();
  const auto edit = [&](const char* name) {
    return window->findChild<QLineEdit*>(QString::fromLatin1(name));
  };
  edit("Edit1")->setText(platform::AnsiToQString(exportFolder_));
  edit("Edit3")->setText(platform::AnsiToQString(exportFolder_ + "/Courrier"));
  edit("Edit2")->setText(platform::AnsiToQString(base->Folder()));
  auto* debug = window->findChild<QCheckBox*>(QStringLiteral("CBDebug"));
  debug->setChecked(true);

  BoxAnswerer boxes({QStringLiteral("&Oui"), QStringLiteral("OK"), QStringLiteral("OK"),
                     QStringLiteral("&Non"), QStringLiteral("OK"), QStringLiteral("OK"),
                     QStringLiteral("&Oui")});
  window->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();

  const QString question = QStringLiteral("Souhaitez-vous quitter le mode debug ?");
  const struct {
    QMessageBox::Icon icon;
    QString text;
  } expected[] = {
      {QMessageBox::NoIcon, QStringLiteral("Conversion de la date : 5/3/2001")},
      {QMessageBox::NoIcon,
       QStringLiteral("La conversion de la date : 5/3/2001 donne : 05/03/2001")},
      {QMessageBox::Question, question},
      {QMessageBox::NoIcon, QStringLiteral("Conversion de la date : 25/12/2003")},
      {QMessageBox::NoIcon,
       QStringLiteral("La conversion de la date : 25/12/2003 donne : 25/12/2003")},
      {QMessageBox::Question, question},
      {QMessageBox::Information,
       QStringLiteral(
           "L'importation des données est terminée, vous pouvez refermer ce programme.")},
  };
  // The confirmation comes first.
  ASSERT_EQ(boxes.Boxes().size(), std::size(expected) + 1);
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(boxes.Boxes()[i + 1].icon, expected[i].icon);
    EXPECT_EQ(boxes.Boxes()[i + 1].text, expected[i].text);
  }
  EXPECT_FALSE(debug->isChecked());
  // The window keeps the base open until it closes.
  window.reset();
  EXPECT_EQ(base->RowCount("MOTCONSU"), 3);
}

TEST_F(ConsultationsDebugTest, TheCommandLineWithoutATerminalAnswersNoAndKeepsTheMode) {
  const std::unique_ptr<TestBase> base = MakeBase(TestBase::Flavour::Sqlite);
  base->WriteEngineConfig(config_.filePath("engine.cfg").toStdString());
  const testing_support::ProgramOutcome program = testing_support::RunProgram(
      {QStringLiteral("import"), QStringLiteral("--export"), platform::AnsiToQString(exportFolder_),
       QStringLiteral("--base"), platform::AnsiToQString(base->Folder()), QStringLiteral("--yes"),
       QStringLiteral("--debug")},
      testing_support::ProgramEnvironment(config_.path()));
  const QString out = program.out;
  EXPECT_EQ(program.exitCode, 0) << program.err.toStdString();

  // A SQL run reads dates as mm/dd/yyyy: the export's day and month are
  // swapped before the conversion, and the date shows in that format.
  QStringList expected;
  for (const auto& [text, converted] :
       {std::pair{"5/3/2001", "03/05/2001"}, std::pair{"25/12/2003", "12/25/2003"},
        std::pair{"06/04/2001", "04/06/2001"}}) {
    expected << QStringLiteral("Conversion de la date : %1").arg(QLatin1String(text))
             << QStringLiteral("La conversion de la date : %1 donne : %2")
                    .arg(QLatin1String(text), QLatin1String(converted))
             << QStringLiteral("Souhaitez-vous quitter le mode debug ?")
             << QStringLiteral("-> Non (pas de terminal pour répondre)");
  }
  QStringList debugLines;
  for (const QString& line : out.split(QLatin1Char('\n'))) {
    if (line.startsWith(QStringLiteral("Conversion de la date")) ||
        line.startsWith(QStringLiteral("La conversion de la date")) ||
        line.startsWith(QStringLiteral("Souhaitez-vous quitter")) ||
        line.startsWith(QStringLiteral("-> "))) {
      debugLines << line;
    }
  }
  EXPECT_EQ(debugLines, expected) << out.toStdString();
  EXPECT_EQ(base->RowCount("MOTCONSU"), 3);
}

}  // namespace
