#include "app/window/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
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
#include <QVBoxLayout>

#include "app/run/import_run.h"
#include "app/window/message_box.h"
#include "platform/ansi_text.h"

namespace app {

namespace {

// The window repaints and takes clicks at most this often during a run, so
// a stage can yield once per record without spending its time repainting.
constexpr qint64 kYieldIntervalMs = 40;

const char kUsageText[] =
    "\"A partir de\" désigne le répertoire où se trouvent les fichiers textes générés par "
    "l'exportation d'Access.\r\r\"Courrier\" désigne le répertoire principal des courriers de "
    "Quintaro.\r\r\"Dans\" désigne le répertoire de la base de données de Kestrane.\r\r"
    "Utilisez les boutons de sélection des dossiers ou renseignez manuellement ces répertoires."
    "\r\r\rLancez ensuite l'importation des données.";

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

template <typename W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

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
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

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

  // Stands for the file-copy animation: an endless progress bar.
  Animate1 = Place(new QWidget(this), "Animate1", 40, 248, 272, 60);
  auto* animation = new QProgressBar(Animate1);
  animation->setObjectName(QStringLiteral("Animate1Bar"));
  animation->setRange(0, 0);
  animation->setTextVisible(false);
  auto* animationLayout = new QVBoxLayout(Animate1);
  animationLayout->addWidget(animation, 0, Qt::AlignVCenter);
  Animate1->hide();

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
  if (!shownOnce_) {
    shownOnce_ = true;
    FormShow();
  }
}

void MainWindow::FormShow() { CBSeparator->setCurrentIndex(0); }

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing during a run ends the program: the run stops at its next yield.
  if (runInProgress_) closeRequested_ = true;
  event->accept();
}

std::optional<QString> MainWindow::RunDialog(const FileDialogSetup& setup) {
  return chooser_->ChooseFile(this, setup);
}

void MainWindow::SpeedButton1Click() {
  const auto file = RunDialog({QStringLiteral("OpenDialog1"), QStringLiteral("Fichiers texte"),
                               QStringLiteral("*.txt"), QString(),
                               DesignFolder(QStringLiteral("Halbrik/Bdd"))});
  if (!file) return;
  const QString folder = FolderPartOf(*file);
  Edit1->setText(folder);
  Edit3->setText(folder + QStringLiteral("Courrier"));
}

void MainWindow::SpeedButton2Click() {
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

void MainWindow::SpeedButton4Click() {
  ShowMessage(stages::MessageKind::Plain, platform::Ansi(kUsageText), stages::ButtonOk);
}

void MainWindow::Button1Click() {
  if (runInProgress_) return;
  runInProgress_ = true;
  run_->Button1Click();
  FlushLog();
  runInProgress_ = false;
}

// A stage sets the status for each record; setting the label costs a
// conversion and a layout. A status set soon after the one shown waits for
// the next repaint (or box, or change of the buttons), where the latest is
// shown: what the window paints is the same.
void MainWindow::SetStatus(const std::string& text) {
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
    QCoreApplication::processEvents();
    sinceLastYield_.start();
  }
  if (closeRequested_) throw RunInterrupted();
}

stages::MessageAnswer MainWindow::ShowMessage(stages::MessageKind kind, const std::string& text,
                                              stages::MessageButtons buttons) {
  FlushLog();
  return ShowMessageBox(this, kind, text, buttons);
}

bool MainWindow::DebugChecked() { return CBDebug->isChecked(); }

void MainWindow::UncheckDebug() { CBDebug->setChecked(false); }

void MainWindow::Beep(stages::BeepKind) { QApplication::beep(); }

std::string MainWindow::ExportFolder() { return platform::QStringToAnsi(Edit1->text()); }

std::string MainWindow::LettersFolder() { return platform::QStringToAnsi(Edit3->text()); }

std::string MainWindow::BaseFolder() { return platform::QStringToAnsi(Edit2->text()); }

void MainWindow::ClearLog() {
  pendingLog_.clear();
  Memo1->clear();
}

void MainWindow::SetButtonsEnabled(bool importEnabled, bool closeEnabled) {
  FlushLog();
  BitBtn1->setEnabled(importEnabled);
  BitBtn2->setEnabled(closeEnabled);
}

void MainWindow::ShowNoDatabase(const std::string& text) {
  Edit2->setText(platform::AnsiToQString(text));
  openDialog2Folder_ = DesignFolder(QStringLiteral("Velorin"));
}

void MainWindow::SetBusy(bool busy) {
  FlushLog();
  if (busy == busy_) return;
  busy_ = busy;
  Animate1->setVisible(busy);
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

std::optional<std::string> MainWindow::SqlPassword(const std::string& loginName) {
  bool ok = false;
  const QString password = QInputDialog::getText(
      this, QStringLiteral("Connexion au serveur"),
      U("Mot de passe de l'utilisateur ") + platform::AnsiToQString(loginName) + QStringLiteral(" :"),
      QLineEdit::Password, QString(), &ok);
  if (!ok) return std::nullopt;
  return platform::QStringToAnsi(password);
}

}  // namespace app
