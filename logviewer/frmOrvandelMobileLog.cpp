/*
 * Runs the log viewer's main window: two date boxes and two commands above a filterable, sortable
 * grid of log records, with Exit below. A clsSetup object created in Form_Load reads the settings
 * and the log; the grid model is bound to its xLogData table and bound again whenever the object
 * signals RebindGrid. Form_Load also takes a single-instance guard and checks the install folder,
 * unloading the window if either check fails. The first show queues Form_Activate, which loads the
 * settings and sets both dates to today. Typing in the filter bar restarts a 500 ms timer whose
 * timeout passes one filter string to the setup object. Closing or unloading releases the setup
 * object and the guard.
 */
#include "frmOrvandelMobileLog.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>
#include <optional>

#include "logviewer/DateBox.h"
#include "logviewer/DateRangeCheck.h"
#include "logviewer/FilterHeader.h"
#include "logviewer/LogFilterText.h"
#include "logviewer/LogGridModel.h"
#include "logviewer/RecordSelectorHeader.h"
#include "logviewer/frmMemo.h"
#include "platform/RuntimeError.h"
#include "platform/Variant.h"
#include "setup/Clock.h"
#include "setup/clsSetup.h"
#include "widgets/BusyCursor.h"
#include "widgets/ButtonDelegate.h"
#include "widgets/CellTips.h"
#include "widgets/FocusFrame.h"
#include "widgets/KeyboardButtons.h"
#include "widgets/MessageBoxes.h"
#include "widgets/ProgramGuard.h"
#include "widgets/Twips.h"
#include "widgets/XArrayModel.h"

namespace orv {

namespace {

constexpr const char* kCaption = "Orvandel Mobile Log";
constexpr const char* kProgramName = "OrvandelMobileLog";
// HeadClick and ButtonClick compare against this data field to recognise the button column.
constexpr const char* kButtonField = "RequestAndResponse";

// One column's design: its heading, the data field its filter names, its width in twips, its cell
// kind, and an optional sample value.
struct GridColumn {
    const char* caption;
    const char* dataField;
    int widthTwips;
    XArrayModel::Kind kind;
    const char* widest = nullptr;  // a value the column shows whole whatever the font
};

// This order is the grid's column order and also the order of DataFields and of the filter texts,
// so the two lists line up column by column.
const GridColumn kColumns[] = {
    {"RequestID", "RequestID", 1500, XArrayModel::Kind::Text},
    {"Request DateTime", "RequestDateTime", 2160, XArrayModel::Kind::DateTime, "0000-00-00 00:00:00"},
    {"Action", "Action", 1725, XArrayModel::Kind::Text},
    {"Mobile No.", "MobileNo", 1125, XArrayModel::Kind::Text, "0000000000"},
    {"User ID", "UserID", 915, XArrayModel::Kind::Text},
    {"Folder Name", "FolderName", 3150, XArrayModel::Kind::Text},
    {"IP Address", "IPAddress", 1200, XArrayModel::Kind::Text, "000.000.000.000"},
    {"Response DateTime", "ResponseDateTime", 2175, XArrayModel::Kind::DateTime, "0000-00-00 00:00:00"},
    {"Request & Response", kButtonField, 1020, XArrayModel::Kind::Button, "Click Button"},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
// Must equal the position of kButtonField in kColumns. Counting from 0, "Request & Response" is
// entry 8.
constexpr int kButtonColumn = 8;

// Converts a serial date, split by SplitDate, to a QDate. ToSerial goes the other way through
// DateSerial.
QDate ToQDate(double serial) {
    const DateParts p = SplitDate(serial);
    return QDate(p.year, p.month, p.day);
}

double ToSerial(const QDate& date) { return DateSerial(date.year(), date.month(), date.day()); }

// Appended to the caption as a space and then major.minor.patch in parentheses, taken from the
// build's version macros.
QString VersionSuffix() {
    return QStringLiteral(" (%1.%2.%3)")
        .arg(ORVANDEL_VERSION_MAJOR)
        .arg(ORVANDEL_VERSION_MINOR)
        .arg(ORVANDEL_VERSION_PATCH);
}

}  // namespace

frmOrvandelMobileLog::frmOrvandelMobileLog(std::string programFolder, std::shared_ptr<const Clock> clock,
                                           QWidget* parent)
    : QWidget(parent), programFolder_(std::move(programFolder)), clock_(std::move(clock)) {
    // The clock supplies Today() and is passed on to clsSetup. Without a clock, the system clock
    // is used.
    if (!clock_) clock_ = std::make_shared<SystemClock>();
    setAttribute(Qt::WA_QuitOnClose);
    BuildWindow();
}

frmOrvandelMobileLog::~frmOrvandelMobileLog() {
    // An opener still running ends with the window, telling nobody.
    for (QProcess* opener : findChildren<QProcess*>()) opener->disconnect(this);
    // Can run after closeEvent or UnloadForm has already released: a second call only binds the
    // model to null again and resets pointers that are already empty.
    ReleaseSetup();
}

// Field names in column order. They are passed to LogFilterText::Build alongside the filter texts
// of the same columns.
QStringList frmOrvandelMobileLog::DataFields() {
    QStringList fields;
    for (const auto& c : kColumns) fields << QString::fromLatin1(c.dataField);
    return fields;
}

// ---- Window layout ----

void frmOrvandelMobileLog::BuildWindow() {
    setWindowTitle(QString::fromLatin1(kCaption));
    setFont(QFont(QStringLiteral("Tahoma"), 9));

    auto* outer = new QVBoxLayout(this);
    // 120 twips is the common gap. Margins above and below, and the spacing between rows, are half
    // of it.
    const int gap = TwipsToPixels(120, this);
    outer->setContentsMargins(gap, gap / 2, gap, gap / 2);
    outer->setSpacing(gap / 2);

    // The parameters: the date range and two commands.
    auto* frame0 = new QGroupBox(this);
    QFont bold = font();
    bold.setBold(true);
    frame0->setFont(bold);
    auto* parameters = new QHBoxLayout(frame0);
    parameters->setContentsMargins(gap, gap / 2, gap, gap / 2);
    parameters->setSpacing(gap / 2);
    const char* labels[] = {"Start Date : ", "Last Date : "};
    const char* dateTips[] = {"Enter Start Date from which you want to get Log Data.",
                              "Enter End Date Upto which you want to get Log Data."};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(QString::fromLatin1(labels[i]), frame0);
        TDBDate_[i] = new DateBox(frame0);
        TDBDate_[i]->setToolTip(QString::fromLatin1(dateTips[i]));
        TDBDate_[i]->setMinimumWidth(TwipsToPixels(1785, this));
        label->setBuddy(TDBDate_[i]);
        parameters->addWidget(label);
        parameters->addWidget(TDBDate_[i]);
        if (i == 0) parameters->addSpacing(gap);
        // The box's index is captured so that the range check knows whether the start date or the
        // last date is being changed.
        connect(TDBDate_[i], &DateBox::checkRange, this, [this, i](bool& cancel) { TDBDate_CheckRange(i, cancel); });
    }
    parameters->addSpacing(gap);

    const char* captions[] = {"Exit", "Get Log Data", "Open Log Folder"};
    const char* tips[] = {"Click to Exit from Application.", "Click to Get Log of Data data received and sent.",
                          "Click to open Log Folder to view log files for details Log error if any."};
    for (int i = 0; i < 3; ++i) {
        cmdCommand_[i] = new QPushButton(QString::fromLatin1(captions[i]), i == 0 ? static_cast<QWidget*>(this) : frame0);
        cmdCommand_[i]->setToolTip(QString::fromLatin1(tips[i]));
        cmdCommand_[i]->setMinimumSize(TwipsToPixels(i == 0 ? 2340 : 1785, this), TwipsToPixels(375, this));
        connect(cmdCommand_[i], &QPushButton::clicked, this, [this, i] { cmdCommand_Click(i); });
        KeyboardButtons::PressOnEnter(cmdCommand_[i]);
    }
    cmdCommand_[0]->setFont(font());
    parameters->addWidget(cmdCommand_[1]);
    parameters->addWidget(cmdCommand_[2]);
    parameters->addStretch(1);
    outer->addWidget(frame0);

    // The log grid takes all the room the window gives it.
    auto* frame1 = new QGroupBox(this);
    BuildGrid(frame1);
    outer->addWidget(frame1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(cmdCommand_[0]);
    outer->addLayout(bottom);

    // The written order; inside the grid the filter bar's cells come before its rows, as they
    // stand on the screen.
    QList<QWidget*> order = {TDBDate_[0], TDBDate_[1], cmdCommand_[1], cmdCommand_[2]};
    // Only filter boxes that accept Tab focus join the chain. The rest are skipped, so Tab never
    // stops on them.
    for (int c = 0; c < kColumnCount; ++c)
        if (filterBar_->FilterBox(c)->focusPolicy() & Qt::TabFocus) order << filterBar_->FilterBox(c);
    order << TDBGrid_ << cmdCommand_[0];
    // Chains each widget to the next, giving dates, commands, filters, grid and then Exit.
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    // A single pause: TDBGrid_FilterChange restarts it and tmrTimer_Timer stops it before applying
    // the filter.
    tmrTimer_ = new QTimer(this);
    tmrTimer_->setInterval(500);
    connect(tmrTimer_, &QTimer::timeout, this, &frmOrvandelMobileLog::tmrTimer_Timer);

    // The design size, widened so that every column shows without scrolling when the screen
    // has the room.
    int width = TwipsToPixels(14835, this);
    // The grid's full width: every section of the filter bar, plus room for the one sort arrow,
    // the record-selector column, the vertical scroll bar, both frame edges, both outer margins
    // and 8 pixels to spare.
    const int columns = filterBar_->length() + SortImages::HeadingGrowth(this) + TDBGrid_->verticalHeader()->sizeHint().width() +
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * TDBGrid_->frameWidth() + 2 * gap + 8;
    width = std::max(width, columns);
    // The screen's available width caps the result, so on a narrow screen the columns scroll
    // instead.
    if (QScreen* screen = this->screen()) width = std::min(width, screen->availableGeometry().width());
    resize(width, TwipsToPixels(6690, this));
}

void frmOrvandelMobileLog::BuildGrid(QWidget* frame) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* caption = new QLabel(QStringLiteral("Log Data Details"), frame);
    caption->setAlignment(Qt::AlignCenter);
    caption->setAutoFillBackground(true);
    caption->setBackgroundRole(QPalette::Button);
    caption->setFrameShape(QFrame::StyledPanel);
    caption->setMargin(2);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption);

    TDBGrid_ = new QTableView(frame);
    filterBar_ = new FilterHeader(TDBGrid_);
    TDBGrid_->setHorizontalHeader(filterBar_);
    // The record selector replaces the row numbers with an arrow at the current row.
    TDBGrid_->setVerticalHeader(new RecordSelectorHeader(TDBGrid_));

    QVector<XArrayModel::Column> columns;
    for (int c = 0; c < kColumnCount; ++c)
        columns.push_back({c, QString::fromLatin1(kColumns[c].caption), kColumns[c].kind, false});
    // Starts unbound; Setup_RebindGrid binds it to the setup object's log table.
    gridModel_ = new LogGridModel(nullptr, columns, TDBGrid_);
    TDBGrid_->setModel(gridModel_);

    TDBGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TDBGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    TDBGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    TDBGrid_->setWordWrap(false);
    TDBGrid_->setTabKeyNavigation(false);  // Tab goes on to the next control; the arrows move in the grid
    TDBGrid_->setAlternatingRowColors(true);
    TDBGrid_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are the font's height plus 8 pixels.
    TDBGrid_->verticalHeader()->setDefaultSectionSize(TDBGrid_->fontMetrics().height() + 8);

    auto* buttons = new ButtonDelegate(TDBGrid_);
    // Cells in the button column are drawn by the delegate, and its clicked signal opens that
    // row's request and response.
    TDBGrid_->setItemDelegateForColumn(kButtonColumn, buttons);
    connect(buttons, &ButtonDelegate::clicked, this, &frmOrvandelMobileLog::TDBGrid_ButtonClick);

    filterBar_->SetFilterColumns(kColumnCount, {kButtonColumn});
    // The design widths, widened where a font wider than the design's would cut a mobile
    // number, an address, a date-time or the button's caption short.
    for (int c = 0; c < kColumnCount; ++c) {
        // At 96 dpi the mobile number's 1125 twips make 75 pixels. If its sample measures 70
        // pixels, 70 + 16 = 86 wins.
        int width = TwipsToPixels(kColumns[c].widthTwips, this);
        if (kColumns[c].widest)
            width = std::max(width, TDBGrid_->fontMetrics().horizontalAdvance(QString::fromLatin1(kColumns[c].widest)) + 16);
        filterBar_->resizeSection(c, width);
    }
    // Folder names differ at their ends.
    TDBGrid_->setTextElideMode(Qt::ElideMiddle);
    connect(filterBar_, &QHeaderView::sectionClicked, this, &frmOrvandelMobileLog::TDBGrid_HeadClick);
    connect(filterBar_, &FilterHeader::filterChanged, this, &frmOrvandelMobileLog::TDBGrid_FilterChange);

    new CellTips(TDBGrid_, 1000);
    new FocusFrame(TDBGrid_);
    // However small the window is made, a couple of rows show under the headings and the
    // filter bar, above the sideways scroll bar.
    TDBGrid_->setMinimumHeight(filterBar_->sizeHint().height() + 2 * TDBGrid_->verticalHeader()->defaultSectionSize() +
                               style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * TDBGrid_->frameWidth());
    layout->addWidget(TDBGrid_, 1);
}

void frmOrvandelMobileLog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centring and the deferred start-up happen on the first show only. Later shows, such as after
    // a restore, leave the position alone.
    if (shown_) return;
    shown_ = true;
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The first activation's work runs once the window is on the screen.
    QTimer::singleShot(0, this, &frmOrvandelMobileLog::Form_Activate);
}

void frmOrvandelMobileLog::closeEvent(QCloseEvent* event) {
    // Closing is never refused; the window's object goes with it.
    tmrTimer_->stop();
    ReleaseSetup();
    unloaded_ = true;
    event->accept();
}

// ---- Start-up ----

bool frmOrvandelMobileLog::Form_Load() {
    // Everything the window reads or sorts goes through this object; its signals are connected
    // before any of its methods run.
    Setup_ = std::make_unique<clsSetup>(programFolder_, clsSetup::Build::Viewer, clock_);
    connect(Setup_.get(), &clsSetup::Message, this,
            [this](const std::string&, const std::string&, int, const std::string& text, int button, int cancelButton,
                   bool& cancel, bool) { Setup_Message(text, button, cancelButton, cancel); });
    connect(Setup_.get(), &clsSetup::ShowEvents, this, &frmOrvandelMobileLog::Setup_ShowEvents);
    connect(Setup_.get(), &clsSetup::RebindGrid, this, &frmOrvandelMobileLog::Setup_RebindGrid);

    const QString folder = QString::fromStdString(programFolder_);
    guard_ = std::make_unique<ProgramGuard>();
    // The lock is keyed by the program folder and kProgramName. A second copy warns, unloads and
    // reports failure.
    if (!guard_->TryLockSingleInstance(folder, QString::fromLatin1(kProgramName))) {
        MessageBoxes::Show(this, QStringLiteral("Orvandel Mobile Log is already running."), mb::Warning,
                           windowTitle());
        UnloadForm();
        return false;
    }
    // The install-folder check is skipped when running from the IDE.
    if (!IsExecutingFromIDE() && !ProgramGuard::IsInstallFolder(folder)) {
        MessageBoxes::Show(this, QStringLiteral("Application must be in KESTROVALE\\OrvandelMobileClient Folder."),
                           mb::Warning, MessageBoxes::ProgramTitle());
        UnloadForm();
        return false;
    }
    // Cleared so that the first Form_Activate does its work.
    lActivated = false;
    return true;
}

void frmOrvandelMobileLog::Form_Activate() {
    // Runs once, and not at all after unloading, because Setup_ is null once released.
    if (lActivated || !Setup_) return;
    setWindowTitle(windowTitle() + VersionSuffix());
    // The steps run in this order and stop at the first failure, which unloads the window.
    if (!Setup_->GetLocations() || !Setup_->GetSettings() || !Setup_->GetCompanyList() || !Setup_->CheckLogData()) {
        UnloadForm();
        return;
    }
    const QDate today = ToQDate(Today());
    TDBDate_[0]->setDate(today);
    TDBDate_[1]->setDate(today);
    // Binding shows the log data the check has loaded and puts the arrow on the current sort
    // column.
    Setup_RebindGrid();
    lActivated = true;
}

void frmOrvandelMobileLog::UnloadForm() {
    unloaded_ = true;
    // close() runs closeEvent, which releases the setup object. The call after it covers a window
    // that was never shown.
    close();
    ReleaseSetup();
}

void frmOrvandelMobileLog::ReleaseSetup() {
    // The model is unbound before Setup_ is destroyed because it points into Setup_->xLogData; the
    // other order would leave it holding a freed table.
    if (gridModel_) gridModel_->Bind(nullptr);
    Setup_.reset();
    guard_.reset();
}

// Today as a serial date without a time of day, from the injected clock.
double frmOrvandelMobileLog::Today() const { return DateOnly(clock_->Now()); }

void frmOrvandelMobileLog::ShowError(const std::exception& e) {
    MessageBoxes::Show(this, QString::fromStdString(NumberSpacedDash(DescribeError(e))), mb::Error, windowTitle());
}

// ---- Events of the settings-and-log object ----

void frmOrvandelMobileLog::Setup_Message(const std::string& pMsgDescription, int pMsgButton, int pCancelButton,
                                         bool& pCancel) {
    const int answer = MessageBoxes::Show(this, QString::fromStdString(pMsgDescription), pMsgButton, windowTitle());
    // The setup object decides what counts as cancelling: pCancel is true only when the user's
    // answer equals the button value it passed.
    pCancel = answer == pCancelButton;
}

void frmOrvandelMobileLog::Setup_ShowEvents(const std::string& pText) {
    // The object's event lines here are its failures to read the log: the user must see them.
    MessageBoxes::Show(this, QString::fromStdString(pText), mb::Error, windowTitle());
}

void frmOrvandelMobileLog::Setup_RebindGrid() {
    if (!Setup_) return;
    // Both sort-arrow calls run after every binding, so the headings always match the setup
    // object's sort column and order.
    gridModel_->Bind(&Setup_->xLogData);
    ClearSortImage();
    ShowSortImage();
}

// ---- Date range and commands ----

void frmOrvandelMobileLog::TDBDate_CheckRange(int Index, bool& Cancel) {
    // The date entered in either box is checked against the other box and against today; a Cancel
    // set here keeps the box from accepting it.
    DateRangeCheck::CheckRange(Index, TDBDate_[0]->date(), TDBDate_[1]->date(), ToQDate(Today()), Cancel);
}

void frmOrvandelMobileLog::cmdCommand_Click(int Index) {
    // Indexes follow cmdCommand_: 0 is Exit, 1 is Get Log Data, 2 is Open Log Folder.
    switch (Index) {
    case 0: UnloadForm(); break;
    case 1: LoadLogData(); break;
    case 2: OpenLogFolder(); break;
    default: break;
    }
}

// The desktop's opener shows the folder in its file browser. Where there is none, or it fails
// (no file browser, no folder yet), the user is told where the folder is.
void frmOrvandelMobileLog::OpenLogFolder() {
    if (!Setup_) return;
    const QString folder = QString::fromStdString(Setup_->LogFolder());
    auto tellWhere = [this, folder] {
        MessageBoxes::Show(this, QStringLiteral("Unable to open Log Folder. The log files are in the folder:\r\n") + folder,
                           mb::Info, windowTitle());
    };
    // xdg-open is looked up on the PATH. When it is not found, the user is told the folder
    // instead.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        tellWhere();
        return;
    }
    auto* process = new QProcess(this);
    // The opener's output goes to this program's own standard output and error.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(process, &QProcess::errorOccurred, this, [process, tellWhere](QProcess::ProcessError error) {
        // After FailedToStart Qt emits no finished signal, so the process is deleted and the user
        // told here. Other errors end in finished, below.
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        tellWhere();
    });
    connect(process, &QProcess::finished, this, [process, tellWhere](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        // A crash or a nonzero exit, such as a missing folder, also tells the user where the
        // folder is.
        if (status != QProcess::NormalExit || exitCode != 0) tellWhere();
    });
    process->start(opener, {folder});
}

void frmOrvandelMobileLog::LoadLogData() {
    if (!Setup_) return;
    // A box can hold a refused date when the button is clicked: the typing and the range are
    // checked here too (the box itself tells the user what it takes).
    for (DateBox* box : TDBDate_) {
        // Boxes are checked in order, start date first. The first box that does not hold a valid
        // date takes focus for correction, and nothing is loaded.
        if (box->HoldsDate()) continue;
        box->setFocus(Qt::OtherFocusReason);
        box->SelectForCorrection();
        return;
    }
    // A negative index means both dates are acceptable; otherwise it names the box to correct.
    const int refusing = DateRangeCheck::RefusingBox(TDBDate_[0]->date(), TDBDate_[1]->date(), ToQDate(Today()));
    if (refusing >= 0) {
        TDBDate_[refusing]->setFocus(Qt::OtherFocusReason);
        TDBDate_[refusing]->SelectForCorrection();
        return;
    }
    // Clearing first shows the new data unfiltered and leaves no pending timer to apply an old
    // filter to it.
    ClearFilterText();
    BusyCursor busy;
    Setup_->GetLogData(ToSerial(TDBDate_[0]->date()), ToSerial(TDBDate_[1]->date()));
}

// ---- The log grid ----

void frmOrvandelMobileLog::TDBGrid_HeadClick(int ColIndex) {
    // Out-of-range indexes and the button column do not sort.
    if (!Setup_ || ColIndex < 0 || ColIndex >= kColumnCount) return;
    if (QString::fromLatin1(kColumns[ColIndex].dataField).compare(kButtonField, Qt::CaseInsensitive) == 0) return;
    try {
        // A hundred thousand rows take a moment to sort.
        BusyCursor busy;
        // Column indexes run from 0 to 8 here, so they fit in 16 bits.
        Setup_->Sort(static_cast<std::int16_t>(ColIndex));
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void frmOrvandelMobileLog::TDBGrid_ButtonClick(const QModelIndex& index) {
    // Clicks are honoured only in the button column, found by its data field.
    if (!Setup_ || !index.isValid() || std::string(kColumns[index.column()].dataField) != kButtonField) return;
    std::string text;
    {
        // An answer of many megabytes takes a moment to read.
        BusyCursor busy;
        try {
            // Moves the current row to the clicked one, so the record selector's arrow points at
            // it.
            TDBGrid_->setCurrentIndex(index);
            // The grid row goes through TableRow before it indexes xLogData.
            const std::int32_t requestID =
                Setup_->xLogData(gridModel_->TableRow(index.row()), clsSetup::LogCol::RequestID).ToLong();
            // Lines end in a line feed alone, as the text window takes them.
            text = Setup_->GetRequestAndResponse(requestID, "\n");
        } catch (const std::exception& e) {
            ShowError(e);
            return;
        }
    }
    // Called after the busy cursor's scope has ended, so the normal cursor is back in the modal
    // window. The result is ignored: a read-only memo returns the empty text.
    frmMemo::GetMemo(this, std::move(text), QStringLiteral("Request and Response Text"), false, false);
}

void frmOrvandelMobileLog::TDBGrid_FilterChange() {
    // Every change starts the pause anew; the filter is applied once typing rests.
    tmrTimer_->stop();
    // Stopping and then starting restarts the full 500 ms. For example, three keys 200 ms apart
    // apply once, 500 ms after the last.
    tmrTimer_->start();
}

void frmOrvandelMobileLog::tmrTimer_Timer() {
    tmrTimer_->stop();
    if (!Setup_) return;
    // Updates are held off so the grid is not repainted partway through the change.
    TDBGrid_->setUpdatesEnabled(false);
    // Kept in an optional so the normal cursor comes back before the current cell and focus are
    // restored, and on the error path too.
    std::optional<BusyCursor> busy(std::in_place);  // every row is looked at, then sorted
    try {
        QStringList texts;
        for (int c = 0; c < kColumnCount; ++c) texts << filterBar_->FilterText(c);
        const std::string filter = LogFilterText::Build(texts, DataFields());
        // Both are read before SetFilter, which can rebind the grid and lose the current cell and
        // focus; they are put back afterwards.
        const int column = TDBGrid_->currentIndex().column();
        const int typingIn = filterBar_->FocusedFilterColumn();
        Setup_->SetFilter(filter);
        busy.reset();
        TDBGrid_->setUpdatesEnabled(true);
        if (column >= 0) SetCurrentColumn(column);
        if (typingIn >= 0) filterBar_->FilterBox(typingIn)->setFocus(Qt::OtherFocusReason);
    } catch (const std::exception& e) {
        busy.reset();
        TDBGrid_->setUpdatesEnabled(true);
        ShowError(e);
    }
}

void frmOrvandelMobileLog::ShowSortImage() {
    const int n = Setup_->nSortColumnNo;
    // A sort column number outside 0 to 8 means no heading carries an arrow.
    if (n < 0 || n >= kColumnCount) return;
    // The heading is widened only when it has no icon yet, so calling this again on the same
    // column does not widen it twice.
    if (!gridModel_->HasHeaderIcon(n)) filterBar_->resizeSection(n, filterBar_->sectionSize(n) + SortImages::HeadingGrowth(this));
    // An eSortOrder of 0 shows the ascending arrow; any other value shows the descending one.
    gridModel_->SetHeaderIcon(n, imgMain.Image(Setup_->eSortOrder == 0 ? QStringLiteral("ImgSortAsc")
                                                                       : QStringLiteral("ImgSortDesc")));
    // Also moves the current cell to the sorted column.
    SetCurrentColumn(n);
}

void frmOrvandelMobileLog::ClearSortImage() {
    for (int c = 0; c < kColumnCount; ++c) {
        if (!gridModel_->HasHeaderIcon(c)) continue;
        // Stops at the first heading found with an icon, taking back the width ShowSortImage added
        // to it.
        filterBar_->resizeSection(c, filterBar_->sectionSize(c) - SortImages::HeadingGrowth(this));
        gridModel_->SetHeaderIcon(c, QIcon());
        return;
    }
}

void frmOrvandelMobileLog::ClearFilterText() {
    for (int c = 0; c < kColumnCount; ++c) filterBar_->SetFilterText(c, QString());
    // Emptying the boxes is no typing: nothing is left to apply.
    tmrTimer_->stop();
}

void frmOrvandelMobileLog::SetCurrentColumn(int column) {
    // With no rows there is no index to make current.
    if (gridModel_->rowCount() == 0) return;
    // With no current cell the row is -1, and max makes it row 0.
    const int row = std::max(TDBGrid_->currentIndex().row(), 0);
    const QModelIndex index = gridModel_->index(row, column);
    // NoUpdate moves the current cell without changing the selected row.
    TDBGrid_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    TDBGrid_->scrollTo(index);
}

}  // namespace orv
