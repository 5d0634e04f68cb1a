// The program's one window: the three folders, the Debug box, the status
// line, the log, the two buttons, and the run they start.
//
// Beside the design: before the confirmation the log names the base folder
// to be emptied; Animate1 shows how far the run is and how long it may
// still take; after a run the log shows its backup, its summary and its
// account, which a link opens.
//
// Every control carries its design name as its objectName (Edit1, BitBtn1,
// Memo1...), so that tests and style sheets find it. The window is the run's
// view: the run driver and the stages speak to it through RunView only.
#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "app/run/import_run.h"
#include "app/run/run_progress.h"
#include "app/run/run_view.h"
#include "app/window/file_chooser.h"
#include "database/sql_login.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace engine {
class Session;
}

namespace app {

// The design's folders, which on this system lie under the user's home
// folder: "Halbrik/Bdd" gives /home/<user>/Halbrik/Bdd.
QString DesignFolder(const QString& relative);

// The folder part of a file path, including its trailing separator.
QString FolderPartOf(const QString& filePath);

class MainWindow : public QWidget, public RunView, public database::PasswordSource {
  Q_OBJECT

 public:
  // `chooser` answers the three open dialogs (Qt's file dialog when null);
  // `stages` are the run's stages (the eight import stages when empty).
  explicit MainWindow(engine::Session& session, std::unique_ptr<FileChooser> chooser = nullptr,
                      std::vector<Stage> stages = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  ImportRun& run() { return *run_; }
  // Where OpenDialog2 opens: the base's design folder, or its parent once a
  // run found no base.
  const QString& OpenDialog2InitialFolder() const { return openDialog2Folder_; }

  // RunView
  void SetStatus(const std::string& text) override;
  void AddLogLine(const std::string& line) override;
  void Yield() override;
  stages::MessageAnswer ShowMessage(stages::MessageKind kind, const std::string& text,
                                    stages::MessageButtons buttons) override;
  bool DebugChecked() override;
  void UncheckDebug() override;
  void Beep(stages::BeepKind kind) override;
  std::string ExportFolder() override;
  std::string LettersFolder() override;
  std::string BaseFolder() override;
  void ClearLog() override;
  void SetButtonsEnabled(bool importEnabled, bool closeEnabled) override;
  void ShowNoDatabase(const std::string& text) override;
  void SetBusy(bool busy) override;
  void StepStarting(const std::string& step, const std::string& exportFile) override;
  void StagesPlanned(const std::vector<PlannedStage>& stages) override;
  void Connecting() override;
  void CheckingExport() override;

  // PasswordSource: asked in a masked field unless QNIMPORT_SQL_PASSWORD is
  // set; its "Annuler" ends the run before any connection (RunCancelled).
  std::optional<std::string> SqlPassword(const std::string& loginName) override;

 public slots:
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();
  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void FormShow();
  // Ends the process when the window is closed while the run waits for
  // its login.
  [[noreturn]] void EndDuringLogin();
  std::optional<QString> RunDialog(const FileDialogSetup& setup);
  void FlushLog();
  void ShowPendingStatus();
  // A status of the window's own, painted at once: the run holds the event
  // loop meanwhile.
  void ShowStatusNow(const char* text);
  void SetWaitCursor(bool on);
  void ShowProgress();
  // After the run: the signs of work stopped, then its backup, its summary
  // and its account, below the run's own log.
  void ShowRunEnd(const RunResult& result);
  QStringList RunEndLines(const RunResult& result) const;
  void OpenAccount();
  std::string AccountFileToOpen() const;

  std::unique_ptr<FileChooser> chooser_;
  database::EnvironmentPasswordSource passwords_{this};
  std::unique_ptr<ImportRun> run_;
  QString openDialog2Folder_;
  QElapsedTimer sinceLastYield_;
  QStringList pendingLog_;  // log lines not yet in Memo1
  QElapsedTimer sinceLogFlush_;
  std::string pendingStatus_;  // the status not yet in Label3
  bool statusPending_ = false;
  QElapsedTimer sinceStatusShown_;
  bool shownOnce_ = false;
  bool busy_ = false;
  bool waitCursor_ = false;
  RunProgress progress_;
  QElapsedTimer runClock_;    // the progress's clock
  std::string backupFolder_;  // made by the run under way, or empty
  bool runInProgress_ = false;
  bool closeRequested_ = false;

  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QCheckBox* CBDebug = nullptr;
  QLabel* Label3 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QWidget* Animate1 = nullptr;
  QProgressBar* ProgressBar = nullptr;  // in Animate1
  QLabel* ProgressText = nullptr;       // in Animate1, below the bar
  QLabel* AccountLink = nullptr;        // where Animate1 was, once a run has an account
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QLabel* Label5 = nullptr;
  QComboBox* CBSeparator = nullptr;
  QCheckBox* CBCreer = nullptr;
  QPlainTextEdit* Memo2 = nullptr;
};

}  // namespace app
