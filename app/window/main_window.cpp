#include "app/window/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "app/run/import_run.h"
#include "app/window/message_box.h"
#include "platform/ansi_text.h"
#include "platform/path_text.h"

namespace app {

namespace {

// The window repaints and takes clicks at most this often during a run, so
// a stage can yield once per record without spending its time repainting.
constexpr qint64 kYieldIntervalMs = 40;

// On the status line while the base is being connected.
const char kConnecting[] = "Connexion à la base...";
const char kCheckingExport[] = "Vérification de la base et de l'exportation avant la purge...";
// On the standard error when the window is closed during the login.
const char kEndedDuringLogin[] =
    "qnimport : fenêtre fermée pendant la connexion à la base : l'importation n'a pas commencé, "
    "la base est inchangée.\n";

// Line breaks are lone CRs, as in the run's other messages. SpeedButton4Click converts the text to
// Windows-1252, which ShowMessage expects.
const char kUsageText[] =
    "\"A partir de\" désigne le répertoire où se trouvent les fichiers textes générés par "
    "l'exportation d'Access.\r\r\"Courrier\" désigne le répertoire principal des courriers de "
    "Quintaro.\r\r\"Dans\" désigne le répertoire de la base de données de Kestrane.\r\r"
    "Utilisez les boutons de sélection des dossiers ou renseignez manuellement ces répertoires."
    "\r\r\rLancez ensuite l'importation des données.";

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Returning the widget's own type lets a control be created, placed and assigned to its member in
// one expression, without a cast.
template <typename W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

// Unlike Place, takes no size: the label is fitted to its text in the font in force at the time of
// the call.
QLabel* PlaceLabel(QWidget* parent, const char* name, int left, int top, const char* text) {
  auto* label = new QLabel(U(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->move(left, top);
  label->adjustSize();
  return label;
}

QToolButton* SpeedButton(QWidget* parent, QStyle::StandardPixmap glyph, const char* hint) {
  auto* button = new QToolButton(parent);
  button->setIcon(parent->style()->standardIcon(glyph));
  button->setToolTip(U(hint));
  return button;
}

}  // namespace

QString DesignFolder(const QString& relative) {
  return QDir::homePath() + QLatin1Char('/') + relative;
}

// Keeps the closing separator and accepts both kinds: "/data/Bdd/a.txt" gives "/data/Bdd/". A name
// without a separator gives an empty string. SpeedButton1Click relies on the kept separator when
// it appends a subfolder.
QString FolderPartOf(const QString& filePath) {
  const qsizetype cut = std::max(filePath.lastIndexOf(QLatin1Char('/')),
                                 filePath.lastIndexOf(QLatin1Char('\\')));
  return cut < 0 ? QString() : filePath.left(cut + 1);
}

MainWindow::MainWindow(engine::Session& session, std::unique_ptr<FileChooser> chooser,
                       std::vector<Stage> stages, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      chooser_(chooser ? std::move(chooser) : std::make_unique<QtFileChooser>()),
      run_(std::make_unique<ImportRun>(session, *this, passwords_,
                                       stages.empty() ? StandardStages() : std::move(stages))),
      openDialog2Folder_(DesignFolder(QStringLiteral("Velorin/Base"))) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Importation Quintaro"));
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  setFont(font);
  setFixedSize(441, 318);
  BuildControls();
  // As the command line's import: the base's tables are saved beside it
  // before the purge.
  run_->BackUpBeforePurge([this](const std::string& folder) { backupFolder_ = folder; });
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

// Defined here, where ImportRun is a complete type, as destroying the unique_ptr run_ requires.
MainWindow::~MainWindow() = default;

void MainWindow::BuildControls() {
  Label1 = PlaceLabel(this, "Label1", 8, 16, "A partir de :");
  Edit1 = Place(new QLineEdit(DesignFolder(QStringLiteral("Halbrik/Bdd")), this), "Edit1", 104, 11, 265, 21);
  SpeedButton1 = Place(SpeedButton(this, QStyle::SP_DirOpenIcon,
                                   "Sélectionner le dossier des fichiers textes"),
                       "SpeedButton1", 370, 9, 24, 24);
  SpeedButton4 = Place(SpeedButton(this, QStyle::SP_MessageBoxQuestion,
                                   "Comment utiliser ce programme"),
                       "SpeedButton4", 408, 8, 25, 25);
  SpeedButton4->setAutoRaise(true);

  Label4 = PlaceLabel(this, "Label4", 8, 40, "Courrier :");
  Edit3 = Place(new QLineEdit(DesignFolder(QStringLiteral("Halbrik/Courrier")), this), "Edit3", 104, 35, 265, 21);
  SpeedButton3 = Place(SpeedButton(this, QStyle::SP_DirOpenIcon,
                                   "Sélectionner le dossier principal des courriers"),
                       "SpeedButton3", 370, 33, 24, 24);

  Label2 = PlaceLabel(this, "Label2", 8, 64, "Dans :");
  Edit2 = Place(new QLineEdit(DesignFolder(QStringLiteral("Velorin/Base")), this), "Edit2", 104, 59, 265, 21);
  SpeedButton2 = Place(SpeedButton(this, QStyle::SP_DirOpenIcon,
                                   "Sélectionner le dossier de la base de données de Kestrane"),
                       "SpeedButton2", 370, 57, 24, 24);

  CBDebug = Place(new QCheckBox(QStringLiteral("Debug"), this), "CBDebug", 104, 84, 65, 17);

  Label3 = Place(new QLabel(this), "Label3", 8, 101, 425, 17);
  Memo1 = Place(new QPlainTextEdit(this), "Memo1", 8, 122, 425, 121);
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  // Stands for the file-copy animation: a busy bar until the run has
  // counted its records, then the whole run's share, with the stage and
  // the times below it.
  Animate1 = Place(new QWidget(this), "Animate1", 40, 248, 272, 60);
  ProgressBar = new QProgressBar(Animate1);
  ProgressBar->setObjectName(QStringLiteral("Animate1Bar"));
  ProgressText = new QLabel(Animate1);
  ProgressText->setObjectName(QStringLiteral("Animate1Text"));
  ProgressText->setAlignment(Qt::AlignHCenter);
  auto* animationLayout = new QVBoxLayout(Animate1);
  animationLayout->addStretch();
  animationLayout->addWidget(ProgressBar);
  animationLayout->addWidget(ProgressText);
  animationLayout->addStretch();
  Animate1->hide();

  AccountLink = Place(new QLabel(this), "AccountLink", 40, 256, 272, 17);
  AccountLink->setTextFormat(Qt::RichText);
  AccountLink->setText(U("<a href=\"compte-rendu\">Ouvrir le compte rendu de l'importation</a>"));
  AccountLink->hide();
  connect(AccountLink, &QLabel::linkActivated, this, &MainWindow::OpenAccount);

  BitBtn1 = Place(new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                  QStringLiteral("&Importer"), this),
                  "BitBtn1", 360, 248, 75, 25);
  BitBtn1->setToolTip(QStringLiteral("Lancer l'importation"));
  BitBtn2 = Place(new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                  QStringLiteral("&Fermer"), this),
                  "BitBtn2", 360, 280, 75, 25);
  BitBtn2->setToolTip(QStringLiteral("Fermer le programme"));

  // Controls of the design that are never shown.
  Label5 = PlaceLabel(this, "Label5", 320, 103, "Séparateur de dates :");
  Label5->hide();
  CBSeparator = new QComboBox(this);
  CBSeparator->setObjectName(QStringLiteral("CBSeparator"));
  CBSeparator->addItems({QStringLiteral("."), QStringLiteral("/")});
  CBSeparator->setGeometry(344, 131, 57, CBSeparator->sizeHint().height());
  CBSeparator->hide();
  CBCreer = new QCheckBox(U("Créer les champs supplémentaires (Nom jeune fille et Tél. portable)"), this);
  CBCreer->setObjectName(QStringLiteral("CBCreer"));
  CBCreer->move(104, 86);
  CBCreer->adjustSize();
  CBCreer->hide();
  Memo2 = Place(new QPlainTextEdit(this), "Memo2", 8, 256, 185, 41);
  Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo2->hide();

  connect(SpeedButton1, &QToolButton::clicked, this, &MainWindow::SpeedButton1Click);
  connect(SpeedButton2, &QToolButton::clicked, this, &MainWindow::SpeedButton2Click);
  connect(SpeedButton3, &QToolButton::clicked, this, &MainWindow::SpeedButton3Click);
  connect(SpeedButton4, &QToolButton::clicked, this, &MainWindow::SpeedButton4Click);
  connect(BitBtn1, &QPushButton::clicked, this, &MainWindow::Button1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event each time the window is shown again, so the flag keeps FormShow to the
  // first.
  if (!shownOnce_) {
    shownOnce_ = true;
    FormShow();
  }
}

void MainWindow::FormShow() { CBSeparator->setCurrentIndex(0); }

void MainWindow::closeEvent(QCloseEvent* event) {
  if (runInProgress_ && run_->WaitingForLogin()) EndDuringLogin();
  // Closing during a run ends the program: the run stops at its next yield.
  if (runInProgress_) closeRequested_ = true;
  event->accept();
}

// A login that waits for its server returns only at its timeout (the
// driver's call cannot be cut short). Nothing of the base has been written
// yet, so the program ends here, as if the window had been closed before
// the click; the half-opened connection goes with the process.
void MainWindow::EndDuringLogin() {
  run_->AbandonLogin();
  std::fputs(QString::fromUtf8(kEndedDuringLogin).toLocal8Bit().constData(), stderr);
  std::fflush(nullptr);
  std::_Exit(0);
}

std::optional<QString> MainWindow::RunDialog(const FileDialogSetup& setup) {
  return chooser_->ChooseFile(this, setup);
}

void MainWindow::SpeedButton1Click() {
  const auto file = RunDialog({QStringLiteral("OpenDialog1"), QStringLiteral("Fichiers texte"),
                               QStringLiteral("*.txt"), QString(),
                               DesignFolder(QStringLiteral("Halbrik/Bdd"))});
  // A cancelled dialog leaves both fields as they were.
  if (!file) return;
  const QString folder = FolderPartOf(*file);
  Edit1->setText(folder);
  // The letters folder follows the export folder: choosing "/data/Bdd/a.txt" puts
  // "/data/Bdd/Courrier" here and replaces what the user had typed. SpeedButton3Click can change
  // it afterwards.
  Edit3->setText(folder + QStringLiteral("Courrier"));
}

void MainWindow::SpeedButton2Click() {
  // The starting folder is a member, not a constant as in the other two dialogs, because
  // ShowNoDatabase moves it.
  const auto file = RunDialog({QStringLiteral("OpenDialog2"), QStringLiteral("Base Velorin"),
                               QStringLiteral("*.ver"), QStringLiteral("Gravotik.ver"),
                               openDialog2Folder_});
  if (file) Edit2->setText(FolderPartOf(*file));
}

void MainWindow::SpeedButton3Click() {
  const auto file = RunDialog({QStringLiteral("OpenDialog3"), QStringLiteral("Fichiers texte"),
                               QStringLiteral("*.rtf"), QString(),
                               DesignFolder(QStringLiteral("Halbrik/Courrier"))});
  if (file) Edit3->setText(FolderPartOf(*file));
}

// During a run the usage text does not wait for its OK: a box that waited
// would hold the run until it is closed.
void MainWindow::SpeedButton4Click() {
  if (!runInProgress_) {
    ShowMessage(stages::MessageKind::Plain, platform::Ansi(kUsageText), stages::ButtonOk);
    return;
  }
  ShowMessageBoxWithoutWaiting(this, stages::MessageKind::Plain, platform::Ansi(kUsageText));
}

void MainWindow::Button1Click() {
  if (runInProgress_) return;
  // The confirmation's text is the same for every base: the log names the
  // one it will empty.
  if (run_->CanStart()) {
    Memo1->appendPlainText(U("La base du dossier « ") + Edit2->text() +
                           U(" » sera vidée si vous lancez l'importation."));
  }
  runInProgress_ = true;
  backupFolder_.clear();
  AccountLink->hide();
  const RunResult result = run_->Button1Click();
  FlushLog();
  runInProgress_ = false;
  ShowRunEnd(result);
}

void MainWindow::ShowRunEnd(const RunResult& result) {
  // A run stopped by a failure does no more work: its signs stop, and the
  // program may be closed by its button.
  if (result.outcome == RunOutcome::Failed) {
    SetBusy(false);
    BitBtn2->setEnabled(true);
  }
  if (!busy_) SetWaitCursor(false);
  if (Label3->text() == U(kConnecting) || Label3->text() == U(kCheckingExport)) Label3->clear();
  const QStringList lines = RunEndLines(result);
  if (!lines.isEmpty()) Memo1->appendPlainText(lines.join(QLatin1Char('\n')));
  if (run_->HasAccount() && !run_->accountFile().empty()) {
    AccountLink->setToolTip(platform::PathToQString(AccountFileToOpen()));
    AccountLink->show();
  }
}

QStringList MainWindow::RunEndLines(const RunResult& result) const {
  QStringList lines;
  // The findings fill the log: what refused the run comes again below them.
  if (result.outcome == RunOutcome::CheckFailed) lines << QString() << MessageTextForDisplay(result.message);
  if (!backupFolder_.empty()) {
    const QString backup = U("Sauvegarde de la base avant la purge : ") + platform::PathToQString(backupFolder_);
    lines << (run_->Undone() ? backup + U(" (remise en place après l'arrêt)")
                             : backup + U(" (qnimport restore ") + Edit2->text() + U(" la remet en place)"));
  }
  if (run_->HasAccount()) {
    lines << QString();
    for (const std::string& line : run_->account().Summary()) lines << platform::AnsiToQString(line);
    if (!run_->accountFile().empty()) {
      lines << U("Compte rendu : ") + platform::PathToQString(run_->accountFile());
      if (!run_->reportFile().empty()) lines << U("Rapport : ") + platform::PathToQString(run_->reportFile());
    }
  }
  return lines;
}

// The page made for a person when the run wrote one, else the account.
std::string MainWindow::AccountFileToOpen() const {
  return run_->reportFile().empty() ? run_->accountFile() : run_->reportFile();
}

void MainWindow::OpenAccount() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(platform::PathToQString(AccountFileToOpen())));
}

// A stage sets the status for each record; setting the label costs a
// conversion and a layout. A status set soon after the one shown waits for
// the next repaint (or box, or change of the buttons), where the latest is
// shown: what the window paints is the same.
void MainWindow::SetStatus(const std::string& text) {
  progress_.StatusSet(text);
  pendingStatus_ = text;
  statusPending_ = true;
  if (!sinceStatusShown_.isValid() || sinceStatusShown_.elapsed() >= kYieldIntervalMs) ShowPendingStatus();
}

void MainWindow::ShowPendingStatus() {
  if (!statusPending_) return;
  Label3->setText(platform::AnsiToQString(pendingStatus_));
  statusPending_ = false;
  sinceStatusShown_.start();
}

// Appending to the memo costs a layout each time: lines added in a burst
// reach it together, at the pace of the repaints.
void MainWindow::AddLogLine(const std::string& line) {
  pendingLog_.push_back(platform::AnsiToQString(line));
  // An invalid timer means nothing was flushed yet, so the first line shows at once. For lines at
  // 0, 10 and 45 ms, the second waits and appears together with the third. A line left waiting
  // goes out with the next Yield, message box or end of run.
  if (!sinceLogFlush_.isValid() || sinceLogFlush_.elapsed() >= kYieldIntervalMs) FlushLog();
}

void MainWindow::FlushLog() {
  ShowPendingStatus();
  if (!pendingLog_.isEmpty()) {
    Memo1->appendPlainText(pendingLog_.join(QLatin1Char('\n')));
    pendingLog_.clear();
  }
  sinceLogFlush_.start();
}

void MainWindow::Yield() {
  if (!sinceLastYield_.isValid() || sinceLastYield_.elapsed() >= kYieldIntervalMs) {
    FlushLog();
    ShowProgress();
    QCoreApplication::processEvents();
    sinceLastYield_.start();
  }
  if (closeRequested_) throw RunInterrupted();
}

stages::MessageAnswer MainWindow::ShowMessage(stages::MessageKind kind, const std::string& text,
                                              stages::MessageButtons buttons) {
  // Brings the memo up to date first, so the user can read the lines that led to the message while
  // the box is open.
  FlushLog();
  return ShowMessageBox(this, kind, text, buttons);
}

bool MainWindow::DebugChecked() { return CBDebug->isChecked(); }

void MainWindow::UncheckDebug() { CBDebug->setChecked(false); }

// The kind is ignored: Qt offers a single beep.
void MainWindow::Beep(stages::BeepKind) { QApplication::beep(); }

std::string MainWindow::ExportFolder() { return platform::PathFromQString(Edit1->text()); }

std::string MainWindow::LettersFolder() { return platform::PathFromQString(Edit3->text()); }

std::string MainWindow::BaseFolder() { return platform::PathFromQString(Edit2->text()); }

void MainWindow::ClearLog() {
  // Waiting lines must go as well, or the next flush would write them into the cleared memo.
  pendingLog_.clear();
  Memo1->clear();
}

void MainWindow::SetButtonsEnabled(bool importEnabled, bool closeEnabled) {
  FlushLog();
  BitBtn1->setEnabled(importEnabled);
  BitBtn2->setEnabled(closeEnabled);
}

void MainWindow::ShowNoDatabase(const std::string& text) {
  // The text takes the place of the path, so BaseFolder returns it until the user chooses or types
  // a folder.
  Edit2->setText(platform::AnsiToQString(text));
  // The next base dialog opens one level higher than at the start, so the user can look for
  // another folder.
  openDialog2Folder_ = DesignFolder(QStringLiteral("Velorin"));
}

void MainWindow::SetBusy(bool busy) {
  FlushLog();
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    ProgressBar->setRange(0, 0);  // busy until the run has counted its records
    ProgressText->clear();
  }
  Animate1->setVisible(busy);
  SetWaitCursor(busy);
}

void MainWindow::SetWaitCursor(bool on) {
  if (on == waitCursor_) return;
  waitCursor_ = on;
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

// A server may take its time to answer: the status and the cursor say that
// the program is at work before the run's own signs start.
void MainWindow::Connecting() {
  SetWaitCursor(true);
  ShowStatusNow(kConnecting);
}

void MainWindow::CheckingExport() { ShowStatusNow(kCheckingExport); }

void MainWindow::ShowStatusNow(const char* text) {
  pendingStatus_ = platform::Ansi(text);
  statusPending_ = true;
  ShowPendingStatus();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::StagesPlanned(const std::vector<PlannedStage>& stages) {
  runClock_.start();
  progress_.Plan(stages, 0);
  ShowProgress();
}

void MainWindow::StepStarting(const std::string& step, const std::string&) {
  progress_.StepStarting(step, runClock_.isValid() ? runClock_.elapsed() / 1000.0 : 0);
  ShowProgress();
}

void MainWindow::ShowProgress() {
  if (!runClock_.isValid()) return;
  const RunProgress::Figures figures = progress_.At(runClock_.elapsed() / 1000.0);
  if (figures.overall) {
    ProgressBar->setRange(0, 1000);
    ProgressBar->setValue(static_cast<int>(*figures.overall * 1000));
    ProgressBar->setFormat(QString::number(static_cast<int>(*figures.overall * 100)) + QStringLiteral(" %"));
  }
  QString text = figures.stage > 0 ? U("Étape %1/%2").arg(figures.stage).arg(figures.stages) : QString();
  const auto addPart = [&text](const QString& part) { text += (text.isEmpty() ? QString() : U(" · ")) + part; };
  addPart(QString::fromStdString(FormatDuration(figures.elapsed)));
  if (figures.remaining) addPart(U("reste ") + QString::fromStdString(FormatDuration(*figures.remaining)));
  ProgressText->setText(text);
}

std::optional<std::string> MainWindow::SqlPassword(const std::string& loginName) {
  QInputDialog dialog(this);
  dialog.setObjectName(QStringLiteral("PasswordDialog"));
  dialog.setWindowTitle(QStringLiteral("Connexion au serveur"));
  dialog.setLabelText(U("Mot de passe de l'utilisateur ") + platform::AnsiToQString(loginName) + QStringLiteral(" :"));
  dialog.setTextEchoMode(QLineEdit::Password);
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Annuler"));
  if (dialog.exec() != QDialog::Accepted) throw RunCancelled();
  return platform::QStringToAnsi(dialog.textValue());
}

}  // namespace app
