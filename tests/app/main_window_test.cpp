// The window on Qt's offscreen platform: its controls as designed, its
// three folder choosers, the usage text, and runs started from BitBtn1.
#include "app/window/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <stdexcept>
#include <thread>

#include "app/run/base_backup.h"
#include "app/run/export_record_count.h"
#include "app/run/required_export_files.h"
#include "app/window/french_translation.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "platform/exclusive_file_lock.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "stages/run_context.h"
#include "tests/support/box_answerer.h"
#include "tests/support/silent_listener.h"
#include "tests/support/test_base.h"
#include "tests/support/test_exports.h"

namespace {

using testing_support::BoxAnswerer;
using testing_support::TestBase;

// Answers the open dialogs from a script and records how each was set up.
class ScriptedChooser : public app::FileChooser {
 public:
  // Both containers stay with the fixture. The window owns the chooser and can be replaced, while
  // the script and the records carry on.
  explicit ScriptedChooser(std::deque<std::optional<QString>>* answers,
                           std::vector<app::FileDialogSetup>* setups)
      : answers_(answers), setups_(setups) {}
  // The setup is recorded even when the dialog is cancelled. A script that has run out answers
  // like a cancelled dialog, the same as a queued nullopt.
  std::optional<QString> ChooseFile(QWidget*, const app::FileDialogSetup& setup) override {
    setups_->push_back(setup);
    if (answers_->empty()) return std::nullopt;
    auto answer = answers_->front();
    answers_->pop_front();
    return answer;
  }

 private:
  std::deque<std::optional<QString>>* answers_;
  std::vector<app::FileDialogSetup>* setups_;
};

// Records the files the window asks the desktop to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
  ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  QList<QUrl> urls;
 public slots:
  void Open(const QUrl& url) { urls << url; }
};

// Once the next modal dialog of kind D opens, hands it to `answer`.
template <typename D>
void AnswerModal(std::function<void(D*)> answer) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    answer(dialog);
  });
  timer->start(5);
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("QNIMPORT_ENGINE_CONFIG", QFile::encodeName(config_.filePath("engine.cfg")));
    platform::SetShortDateFormat("dd/mm/yyyy");
    session_ = engine::CreateStandardSession();
    MakeWindow({});
  }

  void MakeWindow(std::vector<app::Stage> stages) {
    // Destroys the old window before the new one is built; assignment alone would have both alive
    // for a moment.
    window_.reset();
    window_ = std::make_unique<app::MainWindow>(
        *session_, std::make_unique<ScriptedChooser>(&answers_, &setups_), std::move(stages));
    // A child widget counts as visible only when its window is shown, and many checks depend on
    // that.
    window_->show();
  }

  // Searches all descendants by object name and gives null when none has both that name and that
  // type. The helpers below use the result unchecked, so their names must match exactly.
  template <typename W>
  W* Find(const char* name) {
    return window_->findChild<W*>(QString::fromLatin1(name));
  }
  QString Text(const char* edit) { return Find<QLineEdit>(edit)->text(); }
  // The click runs its handler before it returns, so a test can check the outcome on the next
  // line. On a disabled button it does nothing.
  void Click(const char* button) { Find<QAbstractButton>(button)->click(); }

  // Edit1 takes the export, Edit3 the letters under it and Edit2 the base. They are set directly,
  // without going through the dialogs.
  void SetFolders(const QString& exportFolder, const QString& baseFolder) {
    Find<QLineEdit>("Edit1")->setText(exportFolder);
    Find<QLineEdit>("Edit3")->setText(exportFolder + QStringLiteral("/Courrier"));
    Find<QLineEdit>("Edit2")->setText(baseFolder);
  }

  enum class Export { Minimal, Sample };
  // An export and a Paradox base of the standard tables, in the window's
  // folders (after MakeWindow, for a test that makes its own window).
  void PrepareParadoxRun(Export kind) {
    exportDir_ = std::make_unique<QTemporaryDir>();
    if (kind == Export::Sample) {
      testing_support::WriteSampleExport(platform::QStringToAnsi(exportDir_->path()));
    } else {
      testing_support::WriteMinimalExport(platform::QStringToAnsi(exportDir_->path()));
    }
    base_ = std::make_unique<TestBase>(*session_, TestBase::Flavour::Paradox);
    base_->CreateStandardTables();
    base_->CloseDirect();
    SetFolders(exportDir_->path(), BaseFolder());
  }
  QString BaseFolder() const { return platform::PathToQString(base_->Folder()); }
  std::string ExportFolder() const { return platform::QStringToAnsi(exportDir_->path()); }

  QTemporaryDir config_;
  std::unique_ptr<engine::Session> session_;
  std::unique_ptr<QTemporaryDir> exportDir_;
  std::unique_ptr<TestBase> base_;
  std::deque<std::optional<QString>> answers_;
  std::vector<app::FileDialogSetup> setups_;
  // Declared last, so it is destroyed first, while the session and the containers its chooser
  // points to still exist.
  std::unique_ptr<app::MainWindow> window_;
};

TEST_F(MainWindowTest, TheWindowIsAsDesigned) {
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Importation Quintaro"));
  EXPECT_EQ(window_->size(), QSize(441, 318));
  // Equal limits mean that the window cannot be resized.
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
  EXPECT_FALSE(window_->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window_->windowFlags() & Qt::WindowCloseButtonHint);

  const struct {
    const char* name;
    QRect geometry;  // an empty size: only the place is designed
    // Null where the text is a default folder; those three fields are compared after the loop.
    const char* text;
    const char* hint;
  } controls[] = {
      {"Label1", {8, 16, 0, 0}, "A partir de :", ""},
      {"Edit1", {104, 11, 265, 21}, nullptr, ""},
      {"SpeedButton1", {370, 9, 24, 24}, "", "Sélectionner le dossier des fichiers textes"},
      {"SpeedButton4", {408, 8, 25, 25}, "", "Comment utiliser ce programme"},
      {"Label4", {8, 40, 0, 0}, "Courrier :", ""},
      {"Edit3", {104, 35, 265, 21}, nullptr, ""},
      {"SpeedButton3", {370, 33, 24, 24}, "", "Sélectionner le dossier principal des courriers"},
      {"Label2", {8, 64, 0, 0}, "Dans :", ""},
      {"Edit2", {104, 59, 265, 21}, nullptr, ""},
      {"SpeedButton2", {370, 57, 24, 24}, "", "Sélectionner le dossier de la base de données de Kestrane"},
      {"CBDebug", {104, 84, 65, 17}, "Debug", ""},
      {"Label3", {8, 101, 0, 0}, "", ""},
      {"Memo1", {8, 122, 425, 121}, "", ""},
      {"BitBtn1", {360, 248, 75, 25}, "&Importer", "Lancer l'importation"},
      {"BitBtn2", {360, 280, 75, 25}, "&Fermer", "Fermer le programme"},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name);
    QWidget* widget = Find<QWidget>(c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isVisible());
    // Relative to the parent widget, so moving a control into a container would change it.
    EXPECT_EQ(widget->pos(), c.geometry.topLeft());
    if (!c.geometry.size().isEmpty()) {
      EXPECT_EQ(widget->size(), c.geometry.size());
    }
    EXPECT_EQ(widget->toolTip(), QString::fromUtf8(c.hint));
    if (c.text == nullptr) continue;
    QString text;
    // At most one of the three casts succeeds, since the others give null for a widget of another
    // type; the text is read in the way its class offers it.
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) text = memo->toPlainText();
    EXPECT_EQ(text, QString::fromUtf8(c.text));
  }
  EXPECT_EQ(Text("Edit1"), app::DesignFolder(QStringLiteral("Halbrik/Bdd")));
  EXPECT_EQ(Text("Edit3"), app::DesignFolder(QStringLiteral("Halbrik/Courrier")));
  EXPECT_EQ(Text("Edit2"), app::DesignFolder(QStringLiteral("Velorin/Base")));
  EXPECT_FALSE(Find<QCheckBox>("CBDebug")->isChecked());
  EXPECT_TRUE(Find<QAbstractButton>("BitBtn1")->isEnabled());
  EXPECT_TRUE(Find<QAbstractButton>("BitBtn2")->isEnabled());
  EXPECT_FALSE(Find<QWidget>("Animate1")->isVisible());
  // The animation already has its place while it is hidden.
  EXPECT_EQ(Find<QWidget>("Animate1")->geometry(), QRect(40, 248, 272, 60));

  for (const char* hidden : {"Label5", "CBSeparator", "CBCreer", "Memo2"}) {
    // These controls must exist although they are never shown here; their content is checked
    // below.
    ASSERT_NE(Find<QWidget>(hidden), nullptr) << hidden;
    EXPECT_FALSE(Find<QWidget>(hidden)->isVisible()) << hidden;
  }
  EXPECT_EQ(Find<QLabel>("Label5")->text(), QStringLiteral("Séparateur de dates :"));
  EXPECT_EQ(Find<QCheckBox>("CBCreer")->text(),
            QStringLiteral("Créer les champs supplémentaires (Nom jeune fille et Tél. portable)"));
  auto* separators = Find<QComboBox>("CBSeparator");
  ASSERT_EQ(separators->count(), 2);
  EXPECT_EQ(separators->itemText(1), QStringLiteral("/"));
  EXPECT_EQ(separators->currentText(), QStringLiteral("."));
  EXPECT_EQ(Find<QPlainTextEdit>("Memo2")->lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST_F(MainWindowTest, CancellingADialogChangesNoFolder) {
  // In the order export, letters, base, which is not the order of the field names.
  const QString before[] = {Text("Edit1"), Text("Edit3"), Text("Edit2")};
  for (const char* button : {"SpeedButton1", "SpeedButton2", "SpeedButton3"}) {
    answers_.push_back(std::nullopt);
    Click(button);
    // All three fields are compared after each click, because a dialog may fill more than its own:
    // SpeedButton1 also sets Edit3 when a file is chosen.
    EXPECT_EQ(Text("Edit1"), before[0]) << button;
    EXPECT_EQ(Text("Edit3"), before[1]) << button;
    EXPECT_EQ(Text("Edit2"), before[2]) << button;
  }
  // One setup for each click, in click order. Each starts in the folder its field shows.
  ASSERT_EQ(setups_.size(), 3u);
  EXPECT_EQ(setups_[0].name, QStringLiteral("OpenDialog1"));
  EXPECT_EQ(app::DialogFilter(setups_[0]), QStringLiteral("Fichiers texte (*.txt *.TXT)"));
  EXPECT_EQ(setups_[0].initialFolder, app::DesignFolder(QStringLiteral("Halbrik/Bdd")));
  EXPECT_TRUE(setups_[0].defaultFileName.isEmpty());
  EXPECT_EQ(setups_[1].name, QStringLiteral("OpenDialog2"));
  EXPECT_EQ(app::DialogFilter(setups_[1]), QStringLiteral("Base Velorin (*.ver *.VER)"));
  EXPECT_EQ(setups_[1].defaultFileName, QStringLiteral("Gravotik.ver"));
  EXPECT_EQ(setups_[1].initialFolder, app::DesignFolder(QStringLiteral("Velorin/Base")));
  EXPECT_EQ(setups_[2].name, QStringLiteral("OpenDialog3"));
  EXPECT_EQ(app::DialogFilter(setups_[2]), QStringLiteral("Fichiers texte (*.rtf *.RTF)"));
  EXPECT_EQ(setups_[2].initialFolder, app::DesignFolder(QStringLiteral("Halbrik/Courrier")));
}

TEST_F(MainWindowTest, ChosenFilesGiveTheirFoldersWithTheTrailingSeparator) {
  // A value unlike any default, so that its replacement by the first choice can be seen.
  Find<QLineEdit>("Edit3")->setText(QStringLiteral("/chosen/before"));
  // Taken from the front, so the order must follow the clicks below: export, letters, base.
  answers_ = {QStringLiteral("/data/Export/GLB PATIENT.txt"),
              QStringLiteral("/data/Lettres/2004/lettre.rtf"),
              QStringLiteral("/bases/Cabinet/GRAVOTIK.VER")};
  Click("SpeedButton1");
  EXPECT_EQ(Text("Edit1"), QStringLiteral("/data/Export/"));
  // Choosing an export file also moves the letters folder to Courrier under the new export folder.
  EXPECT_EQ(Text("Edit3"), QStringLiteral("/data/Export/Courrier"));
  Click("SpeedButton3");
  // It does not work the other way: choosing the letters leaves the export folder alone.
  EXPECT_EQ(Text("Edit1"), QStringLiteral("/data/Export/"));
  EXPECT_EQ(Text("Edit3"), QStringLiteral("/data/Lettres/2004/"));
  Click("SpeedButton2");
  EXPECT_EQ(Text("Edit2"), QStringLiteral("/bases/Cabinet/"));
  // A file at the root gives the root itself, not an empty text.
  EXPECT_EQ(app::FolderPartOf(QStringLiteral("/racine.txt")), QStringLiteral("/"));
  // Backslash paths are cut after the last backslash, on any platform.
  EXPECT_EQ(app::FolderPartOf(QStringLiteral("C:\\Export\\a.txt")), QStringLiteral("C:\\Export\\"));
}

TEST_F(MainWindowTest, TheUsageTextIsShownInAPlainBox) {
  // Must exist before the click, because a modal box would keep the click from returning until it
  // is answered.
  BoxAnswerer boxes;
  Click("SpeedButton4");
  ASSERT_EQ(boxes.Boxes().size(), 1);
  EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::NoIcon);
  // Only the beginning and the end are compared; the text between them can change without touching
  // this test.
  EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(QStringLiteral(
      "\"A partir de\" désigne le répertoire où se trouvent les fichiers textes générés par "
      "l'exportation d'Access.\n\n\"Courrier\" désigne")));
  EXPECT_TRUE(boxes.Boxes()[0].text.endsWith(
      QStringLiteral("répertoires.\n\n\nLancez ensuite l'importation des données.")));
}

// A stage sets the status for every record: the label takes the latest
// by the next repaint, not each one as it comes.
TEST_F(MainWindowTest, StatusesSetInABurstShowTheLatestByTheNextRepaint) {
  window_->SetStatus("1 : consultation");
  EXPECT_EQ(Find<QLabel>("Label3")->text(), QStringLiteral("1 : consultation"));
  window_->SetStatus("2 : consultation");
  window_->SetStatus(platform::Ansi("3 : consultation complétée"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  window_->Yield();
  EXPECT_EQ(Find<QLabel>("Label3")->text(), QStringLiteral("3 : consultation complétée"));
  window_->SetStatus("4 : consultation");
  window_->SetBusy(false);
  EXPECT_EQ(Find<QLabel>("Label3")->text(), QStringLiteral("4 : consultation"));
}

TEST_F(MainWindowTest, TheViewConvertsTextsAndShowsTheBusySigns) {
  window_->SetStatus(platform::Ansi("Importation des antécédents"));
  EXPECT_EQ(Find<QLabel>("Label3")->text(), QStringLiteral("Importation des antécédents"));
  window_->AddLogLine(platform::Ansi("Le patient n°7 MARTIN Élise n'a pas pu être importé"));
  EXPECT_EQ(Find<QPlainTextEdit>("Memo1")->toPlainText(),
            QStringLiteral("Le patient n°7 MARTIN Élise n'a pas pu être importé"));
  window_->SetBusy(true);
  EXPECT_TRUE(Find<QWidget>("Animate1")->isVisible());
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  window_->SetBusy(false);
  EXPECT_FALSE(Find<QWidget>("Animate1")->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // From the connection on, before the run's own signs: the status and the
  // hourglass, which the run's busy state then keeps and ends.
  window_->Connecting();
  EXPECT_EQ(Find<QLabel>("Label3")->text(), QStringLiteral("Connexion à la base..."));
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  window_->SetBusy(true);
  window_->SetBusy(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  Find<QCheckBox>("CBDebug")->setChecked(true);
  EXPECT_TRUE(window_->DebugChecked());
  window_->UncheckDebug();
  EXPECT_FALSE(Find<QCheckBox>("CBDebug")->isChecked());
}

// Folders chosen in the window and named with a character Windows-1252
// cannot hold ("ő") are those folders: the run fills the base "cab-ő" from
// the export "export-ő", and the base "cab-?" beside it is left as it was.
TEST_F(MainWindowTest, FoldersChosenOutsideWindows1252AreThoseFolders) {
  exportDir_ = std::make_unique<QTemporaryDir>();
  const QString exportFolder = exportDir_->filePath(QString::fromUtf8("export-ő"));
  testing_support::WriteSampleExport(platform::QStringToAnsi(exportDir_->filePath("export")));
  ASSERT_TRUE(QDir().rename(exportDir_->filePath("export"), exportFolder));
  TestBase question(*session_, TestBase::Flavour::Paradox, platform::PathFromQString(exportDir_->filePath("cab-?")));
  question.CreateStandardTables();
  question.CloseDirect();
  const TestBase::Snapshot before = question.TakeSnapshot();
  base_ = std::make_unique<TestBase>(*session_, TestBase::Flavour::Paradox,
                                     platform::PathFromQString(exportDir_->filePath(QString::fromUtf8("cab-ő"))));
  base_->CreateStandardTables();
  base_->CloseDirect();
  answers_ = {exportFolder + QStringLiteral("/GLB PATIENT.txt"), BaseFolder() + QStringLiteral("GRAVOTIK.VER")};
  Click("SpeedButton1");
  Click("SpeedButton2");
  EXPECT_EQ(Text("Edit3"), exportFolder + QStringLiteral("/Courrier"));

  BoxAnswerer boxes({QStringLiteral("&Oui")});
  Click("BitBtn1");
  ASSERT_FALSE(boxes.Boxes().isEmpty());
  EXPECT_EQ(boxes.Boxes().back().icon, QMessageBox::Information) << boxes.Boxes().back().text.toStdString();
  window_.reset();  // its connection holds the tables
  EXPECT_GT(base_->RowCount("PATIENTS"), 0);
  EXPECT_GT(base_->RowCount("LETTERS"), 0);
  EXPECT_EQ(question.TakeSnapshot(), before);
}

TEST_F(MainWindowTest, AMissingExportFileIsNamedAndBothButtonsStayEnabled) {
  QTemporaryDir exportDir;
  const std::string exportFolder = platform::QStringToAnsi(exportDir.path());
  testing_support::WriteMinimalExport(exportFolder);
  ASSERT_TRUE(platform::DeleteFile(exportFolder + "/REF TYPE ACTIVITE.txt"));
  ASSERT_TRUE(platform::DeleteFile(exportFolder + "/ORD PRESCRIPTION.txt"));
  SetFolders(exportDir.path(), exportDir.path());

  BoxAnswerer boxes({QStringLiteral("&Oui"), QStringLiteral("OK")});
  Click("BitBtn1");
  ASSERT_EQ(boxes.Boxes().size(), 2);
  EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes.Boxes()[1].icon, QMessageBox::Critical);
  // Both named in one box, in the order of the check.
  const QStringList lines = boxes.Boxes()[1].text.split(QRegularExpression(QStringLiteral("[\r\n]")));
  EXPECT_EQ(lines, (QStringList{QStringLiteral("Le fichier \"REF TYPE ACTIVITE.txt\" n'existe pas. Vous devez "
                                               "l'exporter de la base V4 de Quintaro"),
                                QStringLiteral("Le fichier \"ORD PRESCRIPTION.txt\" n'existe pas. Vous devez "
                                               "l'exporter de la base Ordo de Quintaro")}));
  EXPECT_TRUE(Find<QAbstractButton>("BitBtn1")->isEnabled());
  EXPECT_TRUE(Find<QAbstractButton>("BitBtn2")->isEnabled());
}

TEST_F(MainWindowTest, AFolderWithoutBaseIsSaidInTheBaseFolderField) {
  QTemporaryDir exportDir, emptyBase;
  testing_support::WriteMinimalExport(platform::QStringToAnsi(exportDir.path()));
  SetFolders(exportDir.path(), emptyBase.path());

  BoxAnswerer boxes({QStringLiteral("&Oui")});
  Click("BitBtn1");
  // The confirmation only: the missing base is told in the field, not in a box.
  EXPECT_EQ(boxes.Boxes().size(), 1);
  EXPECT_EQ(Text("Edit2"), QStringLiteral("Aucune base de données n'est définie"));
  EXPECT_FALSE(Find<QAbstractButton>("BitBtn1")->isEnabled());
  EXPECT_FALSE(Find<QAbstractButton>("BitBtn2")->isEnabled());
  EXPECT_FALSE(Find<QWidget>("Animate1")->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The folder buttons still work after the failed start.
  answers_.push_back(std::nullopt);
  Click("SpeedButton2");
  // Edit2 now holds the message instead of a path, so the dialog falls back to the Velorin folder,
  // where it would otherwise start in the folder of the field.
  EXPECT_EQ(setups_.back().initialFolder, app::DesignFolder(QStringLiteral("Velorin")));
}

TEST_F(MainWindowTest, ACompletedRunShowsItsBackupItsSummaryAndItsAccount) {
  PrepareParadoxRun(Export::Sample);
  const QString baseFolder = BaseFolder();
  Find<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("une ligne d'avant"));
  UrlCatcher opened;

  BoxAnswerer boxes({QStringLiteral("&Oui")});
  Click("BitBtn1");
  ASSERT_FALSE(boxes.Boxes().isEmpty());
  EXPECT_EQ(boxes.Boxes().back().icon, QMessageBox::Information);
  EXPECT_EQ(boxes.Boxes().back().text,
            QStringLiteral("L'importation des données est terminée, vous pouvez refermer ce programme."));
  EXPECT_FALSE(Find<QAbstractButton>("BitBtn1")->isEnabled());
  EXPECT_TRUE(Find<QAbstractButton>("BitBtn2")->isEnabled());
  EXPECT_EQ(Find<QLabel>("Label3")->text(), QString());
  EXPECT_FALSE(Find<QWidget>("Animate1")->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(platform::DateSeparator(), '/');

  // The backup the command line makes, beside the base.
  const std::vector<std::string> backups = app::BackupsOf(base_->Folder());
  ASSERT_EQ(backups.size(), 1u);
  const QString backup = platform::AnsiToQString(backups.front());
  EXPECT_TRUE(QFileInfo::exists(backup + QStringLiteral("/ID_VALUES.DB")));

  // The run's log ends with "Fin"; below it the window shows the backup,
  // the summary and the account, which opens from its link.
  const QStringList accounts = QDir(baseFolder).entryList({QStringLiteral("qnimport-*.log")}, QDir::Files);
  ASSERT_EQ(accounts.size(), 1);
  const QString accountPath = QDir(baseFolder).filePath(accounts.front());
  const QString shown = Find<QPlainTextEdit>("Memo1")->toPlainText();
  const qsizetype fin = shown.indexOf(QStringLiteral("\nFin\n"));
  ASSERT_GE(fin, 0) << shown.toStdString();
  const QString runLog = shown.left(fin + 4);
  EXPECT_FALSE(runLog.contains(QStringLiteral("une ligne d'avant")));
  const QStringList after = shown.mid(fin + 5).split(QLatin1Char('\n'));
  ASSERT_GE(after.size(), 4);
  EXPECT_TRUE(
      after[0].startsWith(QStringLiteral("Sauvegarde de la base avant la purge : ") + backup + QStringLiteral(" (")))
      << after[0].toStdString();
  EXPECT_EQ(after[1], QString());
  EXPECT_EQ(after[2], QStringLiteral("Bilan de l'importation, par étape :"));
  EXPECT_EQ(after.filter(QRegularExpression(QStringLiteral("^  Patients : \\d+ lus = \\d+ importés \\+ "))).size(), 1)
      << after.join(QLatin1Char('\n')).toStdString();
  // The account, then the page written for a person, which the link opens.
  const QString reportPath = platform::AnsiToQString(window_->run().reportFile());
  ASSERT_FALSE(reportPath.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(reportPath));
  EXPECT_EQ(after[after.size() - 2], QStringLiteral("Compte rendu : ") + accountPath);
  EXPECT_EQ(after.back(), QStringLiteral("Rapport : ") + reportPath);

  QFile account(accountPath);
  ASSERT_TRUE(account.open(QIODevice::ReadOnly));
  const QString accountText =
      platform::AnsiToQString(account.readAll().toStdString()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_TRUE(accountText.startsWith(QString(runLog).replace(QLatin1Char('\r'), QLatin1Char('\n')) +
                                     QStringLiteral("\n\nBilan de l'importation")))
      << accountText.left(runLog.size() + 60).toStdString();

  auto* link = Find<QLabel>("AccountLink");
  ASSERT_TRUE(link->isVisible());
  EXPECT_EQ(link->text().contains(QStringLiteral("Ouvrir le compte rendu")), true);
  emit link->linkActivated(QStringLiteral("compte-rendu"));
  ASSERT_EQ(opened.urls.size(), 1);
  // The run's page beside the account, when it was written.
  EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(accountPath.chopped(4) + QStringLiteral(".html")));
}

// The box's text is the same for every base: the log names the one it
// would empty; Enter answers "Non".
TEST_F(MainWindowTest, TheConfirmationNamesTheBaseAndEnterAnswersNo) {
  PrepareParadoxRun(Export::Minimal);

  QString logWhileAsked;
  QString defaultButton;
  AnswerModal<QMessageBox>([&](QMessageBox* box) {
    logWhileAsked = Find<QPlainTextEdit>("Memo1")->toPlainText();
    if (box->defaultButton()) defaultButton = box->defaultButton()->text();
    QTest::keyClick(box, Qt::Key_Return);
  });
  Click("BitBtn1");
  EXPECT_EQ(logWhileAsked, QStringLiteral("La base du dossier « ") + platform::AnsiToQString(base_->Folder()) +
                               QStringLiteral(" » sera vidée si vous lancez l'importation."));
  EXPECT_EQ(defaultButton, QStringLiteral("&Non"));
  EXPECT_TRUE(QDir(platform::AnsiToQString(base_->Folder())).entryList({QStringLiteral("qnimport-*.log")}).isEmpty());
  EXPECT_TRUE(Find<QAbstractButton>("BitBtn1")->isEnabled());
  EXPECT_TRUE(Find<QAbstractButton>("BitBtn2")->isEnabled());
}

// Refused before it changed anything, for a reason that passes: the
// technician waits and clicks again, without a new program start.
TEST_F(MainWindowTest, ABaseInUseLeavesImporterUsableAndTheNextClickRuns) {
  PrepareParadoxRun(Export::Minimal);
  auto otherRun = platform::ExclusiveFileLock::TryAcquire(base_->Folder() + "/QNIMPORT.LCK");
  ASSERT_NE(otherRun, nullptr);

  {
    BoxAnswerer boxes({QStringLiteral("&Oui"), QStringLiteral("OK")});
    Click("BitBtn1");
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[1].text,
              QStringLiteral("Une importation est déjà en cours sur cette base : attendez qu'elle se termine."));
  }
  EXPECT_TRUE(Find<QAbstractButton>("BitBtn1")->isEnabled());
  EXPECT_TRUE(Find<QAbstractButton>("BitBtn2")->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  otherRun.reset();
  BoxAnswerer boxes({QStringLiteral("&Oui")});
  Click("BitBtn1");
  ASSERT_FALSE(boxes.Boxes().isEmpty());
  EXPECT_EQ(boxes.Boxes().back().icon, QMessageBox::Information);
  EXPECT_FALSE(Find<QAbstractButton>("BitBtn1")->isEnabled());
}

QMap<QString, QByteArray> FilesOf(const QString& folder) {
  QMap<QString, QByteArray> files;
  for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
    QFile file(info.filePath());
    if (file.open(QIODevice::ReadOnly)) files[info.fileName()] = file.readAll();
  }
  return files;
}

// A failure no stage catches: the error box, then no sign of work left,
// the close button usable, and the log saying where the run stopped.
TEST_F(MainWindowTest, AStoppedRunStopsItsSignsOfWorkAndSaysWhy) {
  std::vector<app::Stage> stages = app::StandardStages();
  stages[2].run = [](stages::RunContext&) { throw std::runtime_error("disque plein"); };
  MakeWindow(std::move(stages));
  PrepareParadoxRun(Export::Minimal);
  const QMap<QString, QByteArray> before = FilesOf(BaseFolder());

  BoxAnswerer boxes({QStringLiteral("&Oui"), QStringLiteral("OK")});
  Click("BitBtn1");
  ASSERT_EQ(boxes.Boxes().size(), 2);
  EXPECT_EQ(boxes.Boxes()[1].icon, QMessageBox::Critical);
  // The error, then the undo of the backup the window made: the base's
  // tables are as they were, beside the run's account and report.
  QMap<QString, QByteArray> after = FilesOf(BaseFolder());
  for (const QString& name : after.keys()) {
    if (name.startsWith(QStringLiteral("qnimport-")) || name == QStringLiteral("QNIMPORT.LCK")) after.remove(name);
  }
  EXPECT_EQ(after.keys(), before.keys());
  EXPECT_TRUE(after == before);
  EXPECT_TRUE(boxes.Boxes()[1].text.startsWith(QStringLiteral("disque plein\n")))
      << boxes.Boxes()[1].text.toStdString();
  EXPECT_TRUE(
      boxes.Boxes()[1].text.contains(QStringLiteral("la base a été remise dans son état d'avant l'importation")));
  EXPECT_FALSE(Find<QWidget>("Animate1")->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(Find<QAbstractButton>("BitBtn1")->isEnabled());
  EXPECT_TRUE(Find<QAbstractButton>("BitBtn2")->isEnabled());
  const QStringList log = Find<QPlainTextEdit>("Memo1")->toPlainText().split(QLatin1Char('\n'));
  EXPECT_TRUE(log.contains(QStringLiteral("Importation arrêtée avant la fin : disque plein")))
      << log.join(QLatin1Char('\n')).toStdString();
  EXPECT_GE(log.filter(QStringLiteral("la base a été remise dans son état d'avant l'importation")).size(), 1);
  EXPECT_EQ(
      log.filter(QRegularExpression(QStringLiteral("^Sauvegarde de la base avant la purge : .* \\(remise en place "
                                                   "après l'arrêt\\)$")))
          .size(),
      1)
      << log.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^Compte rendu : .*qnimport-.*\\.log$"))).size(), 1);
  EXPECT_TRUE(Find<QLabel>("AccountLink")->isVisible());
}

// A patient code that is no number would stop the run after its purge: the
// check before it refuses the run, the log names the file, the base stays
// as it was, and once the export is mended the next click runs.
TEST_F(MainWindowTest, AnExportThatWouldStopTheRunIsRefusedBeforeThePurgeAndMayBeMended) {
  PrepareParadoxRun(Export::Sample);
  const QString baseFolder = BaseFolder();
  const QMap<QString, QByteArray> before = FilesOf(baseFolder);
  const QString patients = exportDir_->filePath(QStringLiteral("GLB PATIENT.txt"));
  QFile file(patients);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray sound = file.readAll();
  file.close();
  const qsizetype second = sound.indexOf("\r\n", sound.indexOf("\r\n") + 2) + 2;
  const QByteArray faulty = sound.left(second) + "43O8" + sound.mid(sound.indexOf(';', second));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(faulty);
  file.close();

  {
    BoxAnswerer boxes({QStringLiteral("&Oui"), QStringLiteral("OK")});
    Click("BitBtn1");
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[1].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes.Boxes()[1].text.startsWith(QStringLiteral("L'importation n'a pas commencé")));
    EXPECT_TRUE(boxes.Boxes()[1].text.contains(QStringLiteral("GLB PATIENT.txt")));
  }
  const QStringList log = Find<QPlainTextEdit>("Memo1")->toPlainText().split(QLatin1Char('\n'));
  // Among the findings, and again at the end, below the box's text.
  EXPECT_EQ(
      log.filter(QStringLiteral("Erreur : GLB PATIENT.txt, enregistrement 2, colonne CODE PATIENT : '43O8'")).size(), 2)
      << log.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(log.back().startsWith(QStringLiteral("Erreur : GLB PATIENT.txt, enregistrement 2, colonne CODE PATIENT")))
      << log.back().toStdString();
  EXPECT_EQ(FilesOf(baseFolder), before);
  EXPECT_TRUE(app::BackupsOf(base_->Folder()).empty());
  EXPECT_TRUE(Find<QAbstractButton>("BitBtn1")->isEnabled());
  EXPECT_TRUE(Find<QAbstractButton>("BitBtn2")->isEnabled());
  EXPECT_FALSE(Find<QWidget>("Animate1")->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Find<QLabel>("Label3")->text(), QString());

  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(sound);
  file.close();
  BoxAnswerer boxes({QStringLiteral("&Oui")});
  Click("BitBtn1");
  ASSERT_FALSE(boxes.Boxes().isEmpty());
  EXPECT_EQ(boxes.Boxes().back().icon, QMessageBox::Information);
  EXPECT_EQ(app::BackupsOf(base_->Folder()).size(), 1u);
}

// The base is checked before the purge as the export is: a base lacking a
// table the run writes is refused, the table named, nothing changed.
TEST_F(MainWindowTest, ABaseLackingATableIsRefusedBeforeThePurge) {
  PrepareParadoxRun(Export::Minimal);
  const QString baseFolder = BaseFolder();
  for (const QString& name : QDir(baseFolder).entryList({QStringLiteral("IMAGES.*")}, QDir::Files)) {
    ASSERT_TRUE(QFile::remove(QDir(baseFolder).filePath(name)));
  }
  const QMap<QString, QByteArray> before = FilesOf(baseFolder);
  {
    BoxAnswerer boxes({QStringLiteral("&Oui"), QStringLiteral("OK")});
    Click("BitBtn1");
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[1].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes.Boxes()[1].text.startsWith(QStringLiteral("L'importation n'a pas commencé")));
    EXPECT_TRUE(boxes.Boxes()[1].text.contains(QStringLiteral("Erreur : table IMAGES :")))
        << boxes.Boxes()[1].text.toStdString();
  }
  EXPECT_TRUE(Find<QPlainTextEdit>("Memo1")->toPlainText().startsWith(QStringLiteral("Erreur : table IMAGES :")));
  EXPECT_EQ(FilesOf(baseFolder), before);
  EXPECT_TRUE(Find<QAbstractButton>("BitBtn1")->isEnabled());
}

// Each stage's records are counted before the purge: from the second stage
// on, the bar tells the whole run's share and the text the stage's number.
TEST_F(MainWindowTest, TheProgressTellsTheStageAndTheWholeRunsShare) {
  int64_t patients = 0;
  int64_t consultations = 0;
  struct Seen {
    int maximum = 0;
    int value = -1;
    QString text;
  } seen;
  const auto walk = [](stages::RunContext& run, int64_t records) {
    for (int64_t i = 0; i < records; ++i) {
      run.view.SetStatus("enregistrement " + std::to_string(i));
      run.view.Yield();
    }
  };
  std::vector<app::Stage> stages = {
      {"Patients", "GLB PATIENT.txt", [&](stages::RunContext& run) { walk(run, patients); }},
      {"Consultations", "CON CONSULTATION.txt",
       [&](stages::RunContext& run) {
         seen = {Find<QProgressBar>("Animate1Bar")->maximum(), Find<QProgressBar>("Animate1Bar")->value(),
                 Find<QLabel>("Animate1Text")->text()};
         walk(run, consultations);
       }},
  };
  MakeWindow(std::move(stages));
  PrepareParadoxRun(Export::Sample);
  patients = *app::CountExportRecords(ExportFolder() + "/GLB PATIENT.txt");
  consultations = *app::CountExportRecords(ExportFolder() + "/CON CONSULTATION.txt");
  ASSERT_GT(patients + consultations, 0);

  BoxAnswerer boxes({QStringLiteral("&Oui")});
  Click("BitBtn1");
  EXPECT_EQ(seen.maximum, 1000);
  EXPECT_EQ(seen.value, static_cast<int>(1000.0 * patients / (patients + consultations)));
  EXPECT_TRUE(seen.text.startsWith(QStringLiteral("Étape 2/2 · "))) << seen.text.toStdString();
}

// "?" during a run shows the usage text without holding the run.
TEST_F(MainWindowTest, TheUsageTextDuringARunDoesNotHoldIt) {
  bool stageWentOn = false;
  std::vector<app::Stage> stages = {{"Patients", "GLB PATIENT.txt", [&](stages::RunContext& run) {
                                       Click("SpeedButton4");
                                       run.view.Yield();
                                       stageWentOn = true;
                                     }}};
  MakeWindow(std::move(stages));
  PrepareParadoxRun(Export::Minimal);

  BoxAnswerer boxes({QStringLiteral("&Oui")});
  Click("BitBtn1");
  EXPECT_TRUE(stageWentOn);
  EXPECT_EQ(boxes.Boxes().back().icon, QMessageBox::Information);  // the run's closing box
  QMessageBox* usage = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box && box->isVisible() && box->text().startsWith(QStringLiteral("\"A partir de\""))) usage = box;
  }
  ASSERT_NE(usage, nullptr);
  usage->close();
}

// The password of a SQL login is asked in French; "Annuler" ends the run
// before any connection, and a new click may start it again.
TEST_F(MainWindowTest, CancellingThePasswordEndsTheRunBeforeAnyConnection) {
  QTemporaryDir exportDir, sqlBase;
  testing_support::WriteMinimalExport(platform::QStringToAnsi(exportDir.path()));
  QFile settings(sqlBase.filePath(QStringLiteral("GRAVOTIK.VER")));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write("[DBKERNEL]\r\nDBType=0\r\nServerName=127.0.0.1,1\r\nDatabaseName=cabinet\r\n");
  settings.close();
  SetFolders(exportDir.path(), sqlBase.path());
  qunsetenv("QNIMPORT_SQL_PASSWORD");

  QStringList captions;
  AnswerModal<QInputDialog>([&](QInputDialog* dialog) {
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) captions << button->text();
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
      if (button->text() == QStringLiteral("Annuler")) button->click();
    }
  });
  BoxAnswerer boxes({QStringLiteral("&Oui")});
  Click("BitBtn1");
  captions.sort();
  EXPECT_EQ(captions, QStringList({QStringLiteral("Annuler"), QStringLiteral("OK")}));
  EXPECT_EQ(boxes.Boxes().size(), 1);  // the confirmation: no connection error
  EXPECT_EQ(Text("Edit2"), sqlBase.path());
  EXPECT_TRUE(Find<QAbstractButton>("BitBtn1")->isEnabled());
  EXPECT_TRUE(Find<QAbstractButton>("BitBtn2")->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The connection's signs end with it; both buttons stay disabled, as
// designed (the settings need mending and a new start).
TEST_F(MainWindowTest, AFailedConnectionLeavesNoSignOfWork) {
  QTemporaryDir exportDir, baseDir;
  testing_support::WriteMinimalExport(platform::QStringToAnsi(exportDir.path()));
  session_->AddAlias("QNTEST_UNREACHABLE", "SQLITE",
                     {"DATABASE NAME=" + platform::QStringToAnsi(baseDir.path()) + "/no/such/folder/base.sqlite"});
  QFile settings(baseDir.filePath(QStringLiteral("GRAVOTIK.VER")));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write("[DBKERNEL]\r\nDBType=0\r\nAlias=QNTEST_UNREACHABLE\r\n");
  settings.close();
  SetFolders(exportDir.path(), baseDir.path());

  BoxAnswerer boxes({QStringLiteral("&Oui"), QStringLiteral("OK")});
  Click("BitBtn1");
  ASSERT_EQ(boxes.Boxes().size(), 2);
  EXPECT_TRUE(boxes.Boxes()[1].text.startsWith(QStringLiteral("Erreur : ")));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Find<QLabel>("Label3")->text(), QString());
  EXPECT_FALSE(Find<QAbstractButton>("BitBtn1")->isEnabled());
  EXPECT_FALSE(Find<QAbstractButton>("BitBtn2")->isEnabled());
}

// Qt's own dialogs in French once the program installed Qt's translation.
TEST_F(MainWindowTest, TheFileDialogIsInFrench) {
  ASSERT_TRUE(app::InstallFrenchTranslation()) << "qtbase_fr missing (Debian: qt6-translations-l10n)";
  QStringList captions;
  AnswerModal<QFileDialog>([&](QFileDialog* dialog) {
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
      if (button->isVisible() && !button->text().isEmpty()) captions << button->text();
    }
    dialog->reject();
  });
  app::QtFileChooser chooser;
  EXPECT_FALSE(chooser.ChooseFile(window_.get(), {QStringLiteral("OpenDialog1"), QStringLiteral("Fichiers texte"),
                                                  QStringLiteral("*.txt"), QString(), QDir::tempPath()}));
  EXPECT_TRUE(captions.contains(QStringLiteral("Ouvrir"))) << captions.join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(captions.contains(QStringLiteral("Annuler"))) << captions.join(QLatin1Char(',')).toStdString();
}

TEST_F(MainWindowTest, DuringARunTheWindowIsBusyAndClosingItStopsTheRun) {
  struct Seen {
    bool animation = false;
    bool hourglass = false;
    bool buttonsDisabled = false;
    bool interrupted = false;
    int stagesCalled = 0;
  } seen;
  std::vector<app::Stage> stages = app::StandardStages();
  for (app::Stage& stage : stages) {
    stage.run = [this, &seen](stages::RunContext& run) {
      ++seen.stagesCalled;
      seen.animation = Find<QWidget>("Animate1")->isVisible();
      seen.hourglass = QApplication::overrideCursor() &&
                       QApplication::overrideCursor()->shape() == Qt::WaitCursor;
      seen.buttonsDisabled = !Find<QAbstractButton>("BitBtn1")->isEnabled() &&
                             !Find<QAbstractButton>("BitBtn2")->isEnabled();
      window_->close();
      try {
        run.view.Yield();
      } catch (const app::RunInterrupted&) {
        seen.interrupted = true;
        throw;
      }
    };
  }
  MakeWindow(std::move(stages));
  PrepareParadoxRun(Export::Minimal);

  BoxAnswerer boxes({QStringLiteral("&Oui")});
  Click("BitBtn1");
  EXPECT_TRUE(seen.animation);
  EXPECT_TRUE(seen.hourglass);
  EXPECT_TRUE(seen.buttonsDisabled);
  EXPECT_TRUE(seen.interrupted);
  EXPECT_EQ(seen.stagesCalled, 1);
  EXPECT_EQ(boxes.Boxes().size(), 1);  // the confirmation only: no error box
  EXPECT_FALSE(window_->isVisible());
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// A login that waits for a server accepting and never answering (up to its
// 15 s): closing the window then ends the program at once. Nothing was
// written, the standard error says so, and the status is that of a window
// closed at any other time.
struct SilentServerLogin {
  const char* name;
  const char* driver;
  std::vector<std::string> (*params)(int port);
};
void PrintTo(const SilentServerLogin& login, std::ostream* out) { *out << login.name; }

class ClosingDuringALoginTest : public MainWindowTest, public ::testing::WithParamInterface<SilentServerLogin> {};

TEST_P(ClosingDuringALoginTest, EndsTheProgramAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing_support::SilentListener silent;
  QTemporaryDir exportDir, baseDir;
  testing_support::WriteMinimalExport(platform::QStringToAnsi(exportDir.path()));
  session_->AddAlias("QNTEST_SILENT", GetParam().driver, GetParam().params(silent.port()));
  QFile settings(baseDir.filePath(QStringLiteral("GRAVOTIK.VER")));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write("[DBKERNEL]\r\nDBType=0\r\nAlias=QNTEST_SILENT\r\n");
  settings.close();
  SetFolders(exportDir.path(), baseDir.path());
  qputenv("QNIMPORT_SQL_PASSWORD", "mot-de-passe");

  EXPECT_EXIT(
      {
        BoxAnswerer boxes({QStringLiteral("&Oui")});
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [this, &silent] {
          if (silent.Accepted() > 0 && Find<QLabel>("Label3")->text() == QStringLiteral("Connexion à la base...")) {
            window_->close();
          }
        });
        closer.start(20);
        Click("BitBtn1");
        std::fprintf(stderr, "the run returned: %zu boxes\n", static_cast<size_t>(boxes.Boxes().size()));
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "pendant la connexion");
  qunsetenv("QNIMPORT_SQL_PASSWORD");
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ClosingDuringALoginTest,
    ::testing::Values(SilentServerLogin{"PostgreSql", "POSTGRESQL",
                                        [](int port) -> std::vector<std::string> {
                                          return {"HOST=127.0.0.1", "PORT=" + std::to_string(port),
                                                  "DATABASE NAME=cabinet", "USER NAME=praticien",
                                                  "PASSWORD=mot-de-passe"};
                                        }},
                      SilentServerLogin{
                          "SqlServer", "MSSQL",
                          [](int port) -> std::vector<std::string> {
                            return {"SERVER NAME=127.0.0.1," + std::to_string(port), "DATABASE NAME=cabinet"};
                          }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#include "main_window_test.moc"
