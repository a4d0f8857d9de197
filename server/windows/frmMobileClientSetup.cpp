/*
 * A modal dialog that edits the clsSetup settings it is given: connection text boxes and check
 * boxes, plus three grids bound to the locations, companies and mobiles tables. A text box is
 * checked only after the focus leaves it, through a queued pending check. Clicks and buttons run
 * any pending check first. The companies grid's marks are a working copy of the current mobile's
 * AllowedCompanies cell (marksRow_): they are shown when the current mobile changes and joined
 * back when the focus leaves the companies grid. Closing with unsaved changes asks first, then
 * reloads the stored settings into Setup.
 */
#include "frmMobileClientSetup.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CompanyMarks.h"
#include "EditGrid.h"
#include "SettingRules.h"
#include "platform/RuntimeError.h"
#include "platform/text/Trim.h"
#include "setup/clsSetup.h"
#include "widgets/KeyboardButtons.h"
#include "widgets/MessageBoxes.h"
#include "widgets/XArrayModel.h"

namespace orv {

namespace {
using Kind = XArrayModel::Kind;
using MobileCol = clsSetup::MobileCol;
using CompanyCol = clsSetup::CompanyCol;
using LocationCol = clsSetup::LocationCol;

// Line break used inside the two-line message box texts.
const QString kCRLF = QStringLiteral("\r\n");
// The order of these values indexes the pathColumns table in MakeGrid.
enum TableKind { kLocations, kCompanies, kMobiles };

std::string Std(const QString& s) { return s.toStdString(); }
}  // namespace

frmMobileClientSetup::frmMobileClientSetup(clsSetup& pSetup, QWidget* parent) : QDialog(parent), Setup(pSetup) {
    setWindowTitle(InitialCaption());
    setModal(true);
    BuildControls();
    // Focus changes drive both the deferred text box checks and the handling of leaving each grid.
    connect(qApp, &QApplication::focusChanged, this, &frmMobileClientSetup::OnFocusChanged);
}

frmMobileClientSetup::~frmMobileClientSetup() {
    // Focus moves and edits committed while the controls are torn down are no user's.
    disconnect(qApp, nullptr, this, nullptr);
    // The selection model and the models would otherwise report row changes and edits into a
    // half-destroyed window.
    TDBGMobile->selectionModel()->disconnect(this);
    for (XArrayModel* model : {locationsModel_, companiesModel_, mobilesModel_}) model->disconnect(this);
}

void frmMobileClientSetup::GetSetting(clsSetup& pSetup, QWidget* parent) {
    // The dialog lives on the stack, so this returns only once exec ends, with every change
    // already in pSetup.
    frmMobileClientSetup window(pSetup, parent);
    window.exec();
}

// ---- Controls ----

void frmMobileClientSetup::BuildControls() {
    auto* connection = new QGroupBox(tr("Connection"), this);
    auto* form = new QGridLayout(connection);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);

    // Each check box gets the object name "Check<i>", and its clicks go to Check_Click with its
    // index.
    auto makeCheck = [this](int i, const QString& caption, const QString& tip) {
        Check[i] = new QCheckBox(caption, this);
        Check[i]->setObjectName(QStringLiteral("Check%1").arg(i));
        Check[i]->setToolTip(tip);
        Check[i]->setLayoutDirection(Qt::RightToLeft);  // caption before the box, as the labels of the text boxes
        connect(Check[i], &QCheckBox::clicked, this, [this, i] { Check_Click(i); });
        return Check[i];
    };
    auto makeText = [this](int i, const QString& caption, const QString& tip, int maxLength) {
        Label[i] = new QLabel(caption, this);
        Label[i]->setObjectName(QStringLiteral("Label%1").arg(i));
        Text[i] = new QLineEdit(this);
        Text[i]->setObjectName(QStringLiteral("Text%1").arg(i));
        Text[i]->setToolTip(tip);
        // A maxLength of 0 leaves the box's default limit in place.
        if (maxLength > 0) Text[i]->setMaxLength(maxLength);
        Label[i]->setBuddy(Text[i]);
    };

    makeCheck(0, "Static IP Address : ", "Click & Select if you have Static IP Address.");
    makeText(0, "Local Port : ", "Enter Local Port to Accept Incomming Connection.", 5);
    makeText(1, "Server IP Address : ", "Enter Mobile Server IP Address to connect.", 0);
    makeText(2, "Server Port : ", "Enter Mobile Server Remote Port to Connect.", 5);
    makeText(3, "Dongle No. : ", QString(), 0);
    makeCheck(1, "Only Current Year :", "Click & Select if you want to allow only current year company.");
    // Check[2] has no caption yet, because SetAutoStartCaption sets it from the static IP choice.
    makeCheck(2, QString(), QString());
    makeText(4, "Block IPs :", "Enter IP Address or it's initial address seperated by comma to be blocked.", 0);

    // Room for six zeros plus 16 pixels fits a 5-digit port with its frame.
    const int portWidth = Text[0]->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16;
    Text[0]->setMaximumWidth(portWidth);
    Text[2]->setMaximumWidth(portWidth);
    Text[1]->setMaximumWidth(Text[1]->fontMetrics().horizontalAdvance(QStringLiteral("000.000.000.0000")) + 16);

    // AlignAbsolute keeps "left" meaning the form's left even though these widgets lay out right
    // to left.
    const auto left = Qt::AlignLeft | Qt::AlignAbsolute;  // the check boxes run right to left
    form->addWidget(Check[0], 0, 0, 1, 2, left);
    form->addWidget(Label[0], 1, 0);
    form->addWidget(Text[0], 1, 1, Qt::AlignLeft);
    form->addWidget(Label[1], 2, 0);
    form->addWidget(Text[1], 2, 1, Qt::AlignLeft);
    form->addWidget(Label[2], 3, 0);
    form->addWidget(Text[2], 3, 1, Qt::AlignLeft);
    form->addWidget(Label[3], 0, 2);
    form->addWidget(Text[3], 0, 3);
    form->addWidget(Check[1], 1, 2, 1, 2, left);
    form->addWidget(Check[2], 2, 2, 1, 2, left);
    form->addWidget(Label[4], 3, 2);
    form->addWidget(Text[4], 3, 3);

    auto gridBox = [this](EditGrid*& grid, XArrayModel*& model, int kind, const QString& name,
                          const QString& caption) {
        auto* box = new QGroupBox(QString(caption).replace('&', "&&"), this);  // "&" is no shortcut here
        auto* layout = new QVBoxLayout(box);
        grid = MakeGrid(model, kind, name);
        layout->addWidget(grid);
        return box;
    };
    QGroupBox* locations =
        gridBox(TDBGrid0, locationsModel_, kLocations, "TDBGrid0", "Select Folder Location to allow access");
    QGroupBox* companies =
        gridBox(TDBGCompany, companiesModel_, kCompanies, "TDBGCompany", "Select Company Allowed to Mobile");
    QGroupBox* mobiles = gridBox(TDBGMobile, mobilesModel_, kMobiles, "TDBGMobile",
                                 "Enter Mobile No. & It's IMEINo to be allowed to access data.");
    // Only the mobiles grid has a key handler, which is Ctrl+D to delete a row.
    connect(TDBGMobile, &EditGrid::KeyPress, this, &frmMobileClientSetup::MobilesGrid_KeyPress);

    Command[1] = new QPushButton("Save Settings", this);
    Command[1]->setToolTip("Click to Save Settings");
    Command[0] = new QPushButton("Cancel Settings", this);
    Command[0]->setToolTip("Click to Cancel Settings Changed");
    for (int i = 0; i < 2; ++i) {
        Command[i]->setObjectName(QStringLiteral("Command%1").arg(i));
        Command[i]->setAutoDefault(false);  // Enter in a box does not save or cancel
        KeyboardButtons::PressOnEnter(Command[i]);  // Enter on the button itself does
        connect(Command[i], &QPushButton::clicked, this, [this, i] { Command_Click(i); });
    }

    auto* upper = new QHBoxLayout;
    upper->addWidget(locations, 2);
    upper->addWidget(companies, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command[1]);
    buttons->addWidget(Command[0]);

    auto* main = new QVBoxLayout(this);
    main->addWidget(connection);
    main->addLayout(upper, 1);
    main->addWidget(mobiles, 1);
    main->addLayout(buttons);

    // Down the form, then the grids in the order of the work: locations, mobile, its companies.
    QWidget* order[] = {Check[0], Text[0],  Text[1],     Text[2],    Text[3],    Check[1], Check[2],
                        Text[4],  TDBGrid0, TDBGMobile,  TDBGCompany, Command[1], Command[0]};
    // Each widget is chained after the one before it, so the array order is the Tab order.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    resize(980, 680);
}

EditGrid* frmMobileClientSetup::MakeGrid(XArrayModel*& model, int tableKind, const QString& name) {
    auto* grid = new EditGrid(this);
    grid->setObjectName(name);
    switch (tableKind) {
    case kLocations:
        model = new XArrayModel(&Setup.xLocations,
                                {{LocationCol::Selected, "Selected", Kind::Check, true},
                                 {LocationCol::Location, "Location", Kind::Text, false}},
                                this);
        break;
    case kCompanies:
        model = new XArrayModel(&Setup.xCompanies,
                                {{CompanyCol::Selected, "Selected", Kind::Check, true},
                                 {CompanyCol::CompanyName, "Company Name", Kind::Text, false},
                                 {CompanyCol::StartDate, "Start Date", Kind::Date, false},
                                 {CompanyCol::LastDate, "Last Date", Kind::Date, false},
                                 {CompanyCol::FolderName, "Folder Name", Kind::Text, false}},
                                this);
        // Any edit in the companies grid, such as a tick, sets marksChanged_, which
        // CompaniesGrid_Left reads and clears.
        connect(model, &XArrayModel::cellUpdated, this, [this] { marksChanged_ = true; });
        break;
    default:
        model = new XArrayModel(&Setup.xMobiles,
                                {{MobileCol::MobileNo, "Mobile No", Kind::Text, true},
                                 {MobileCol::IMEINo, "IMEI No. / Device ID", Kind::Text, true},
                                 {MobileCol::AllowedCompanies, "Allowed Companies", Kind::Text, true},
                                 {MobileCol::Locked, "Locked", Kind::Check, true},
                                 {MobileCol::LastStatus, "Last Status", Kind::Text, true}},
                                this);
        model->SetAddNewRow(true);
        // Column 2 is the model's third column, AllowedCompanies, given by the order of the column
        // list above.
        connect(model, &XArrayModel::cellUpdated, this, [this](int row, int column) {
            // Typing a list into the current mobile's cell shows it in the companies grid.
            if (row == marksRow_ && column == 2) MobilesGrid_RowChanged(row);
        });
        break;
    }
    // An edit in any of the three grids counts as an unsaved change, which closeEvent later asks
    // about.
    connect(model, &XArrayModel::cellUpdated, this, [this] { Setup.lSettingChanged = true; });
    grid->setModel(model);
    // The path column takes the room a larger window gains (grid columns follow the table's).
    const int pathColumns[] = {LocationCol::Location, CompanyCol::FolderName, MobileCol::AllowedCompanies};
    // The table is indexed by the TableKind value, so it relies on the enum order kLocations,
    // kCompanies, kMobiles.
    grid->SetGrowingColumn(pathColumns[tableKind]);
    if (tableKind == kCompanies)
        for (int date : {CompanyCol::StartDate, CompanyCol::LastDate}) grid->SetWholeColumn(date);
    if (tableKind == kMobiles)
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) { MobilesGrid_RowChanged(current.isValid() ? current.row() : -1); });
    return grid;
}

// type picks the tables to rebind: 0 all three, 1 locations, 2 mobiles, 3 companies. Only 0 also
// refits the columns.
void frmMobileClientSetup::BindGrids(int type) {
    if (type == 0 || type == 1) locationsModel_->Bind(&Setup.xLocations);
    if (type == 0 || type == 2) mobilesModel_->Bind(&Setup.xMobiles);
    if (type == 0 || type == 3) companiesModel_->Bind(&Setup.xCompanies);
    auto fit = [](EditGrid* grid) {
        grid->resizeColumnsToContents();
        // A long list of folders must not push the columns after it out of sight.
        const int widest = std::max(grid->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 40, 120);
        for (int c = 0; c + 1 < grid->model()->columnCount(); ++c)
            if (grid->columnWidth(c) > widest) grid->setColumnWidth(c, widest);
        // The widths are kept only after the cap, so the growing-column logic starts from the
        // capped widths.
        grid->KeepColumnWidths();
    };
    if (type == 0) {
        fit(TDBGrid0);
        fit(TDBGMobile);
        fit(TDBGCompany);
    }
}

// ---- First activation ----

void frmMobileClientSetup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Settings are loaded only on the first show; a later show keeps what the user has typed.
    if (lActivated) return;
    lActivated = true;
    setWindowTitle(windowTitle() + " (" + QCoreApplication::applicationVersion() + ")");
    ShowSettings();
    SetAutoStartCaption(Setup.lStaticIP);
    // Making row 0 current fires currentRowChanged, so the first mobile's companies show as marks
    // right away.
    if (mobilesModel_->rowCount() > 0) TDBGMobile->setCurrentIndex(mobilesModel_->index(0, 0));
    Check[0]->setFocus();
}

void frmMobileClientSetup::ShowSettings() {
    Check[0]->setChecked(Setup.lStaticIP);
    Text[0]->setText(QString::fromStdString(Setup.cLocalPort));
    Text[1]->setText(QString::fromStdString(Setup.cRemoteIP));
    Text[2]->setText(QString::fromStdString(Setup.cRemotePort));
    Text[3]->setText(QString::fromStdString(Setup.cDongleNo));
    Check[1]->setChecked(Setup.lCurrentYearOnly);
    Check[2]->setChecked(Setup.lAutoStart);
    Text[4]->setText(QString::fromStdString(Setup.cBlockIPs));
    BindGrids(0);
    EnableConnectionControls();
}

// With a static IP the local port is used; otherwise the server address and port are used, so only
// one group is editable.
void frmMobileClientSetup::EnableConnectionControls() {
    const bool direct = Check[0]->isChecked();
    Label[0]->setEnabled(direct);
    Text[0]->setEnabled(direct);
    for (int i = 1; i <= 2; ++i) {
        Label[i]->setEnabled(!direct);
        Text[i]->setEnabled(!direct);
    }
}

void frmMobileClientSetup::SetAutoStartCaption(bool pStatic) {
    if (pStatic) {
        Check[2]->setText("Auto Accept connection when Application Starts :");
        Check[2]->setToolTip("Click & Select if you want to automatically accept connection when application starts.");
    } else {
        Check[2]->setText("Auto Login to Server when Application Starts :");
        Check[2]->setToolTip("Click & Select if you want to automatically Login to Server when application starts.");
    }
}

// ---- Message boxes ----

int frmMobileClientSetup::Box(const QString& text, int style, bool untitled) {
    // An untitled box gets an empty title instead of the window's.
    return MessageBoxes::Show(this, text, style, untitled ? QString() : windowTitle());
}

bool frmMobileClientSetup::ConfirmConnectionChange() {
    // Only OK confirms; Cancel, or closing the box, counts as no.
    return Box("You have changed connection parameter." + kCRLF + "It will reset current connection if any.",
               mb::ConfirmOKCancel, true) == mb::IdOK;
}

bool frmMobileClientSetup::ValidatePort(const QString& text) {
    const std::string error = SettingRules::PortError(Std(text));
    if (error.empty()) return true;
    Box(QString::fromStdString(error), mb::Warning, true);
    return false;
}

bool frmMobileClientSetup::ValidateIPAddress(const QString& text) {
    const std::string error = SettingRules::IPAddressError(Std(text));
    if (error.empty()) return true;
    Box(QString::fromStdString(error), mb::Warning, true);
    return false;
}

// The installation number is whatever the relay's provider issued; nothing is known to test.
bool frmMobileClientSetup::ValidateDongleNo(const QString&) { return true; }

// ---- Check boxes ----

void frmMobileClientSetup::Check_Click(int index) {
    // A pending text check that sent the focus back undoes the toggle Qt has already made.
    if (!RunPendingValidation()) {
        // The focus went back to a box that failed its check: the click does not count.
        Check[index]->setChecked(!Check[index]->isChecked());
        return;
    }
    const bool v = Check[index]->isChecked();
    switch (index) {
    case 1:
        if (v != Setup.lCurrentYearOnly) Setup.lSettingChanged = true;
        break;
    case 2:
        if (v != Setup.lAutoStart) Setup.lSettingChanged = true;
        break;
    default:
        // The controls follow the click at once. If the change is then refused, the box and
        // controls are set back.
        EnableConnectionControls();
        if (v != Setup.lStaticIP) {
            if (!ConfirmConnectionChange()) {
                Check[0]->setChecked(!v);
                EnableConnectionControls();
            }
            Setup.lSettingChanged = true;
        }
        SetAutoStartCaption(Check[0]->isChecked());
        break;
    }
}

// ---- Text boxes ----

bool frmMobileClientSetup::Text_Validate(int index) {
    // The return value means "keep the focus here": true when a check failed or a connection
    // change was not confirmed. Box 4, the blocked IPs, has no check.
    const QString text = QString::fromStdString(Trim(Std(Text[index]->text())));
    bool passed = true;
    switch (index) {
    case 0:
    case 2: passed = ValidatePort(text); break;
    case 1: passed = ValidateIPAddress(text); break;
    case 3: passed = ValidateDongleNo(text); break;
    default: break;
    }
    bool keepFocus = !passed;
    const std::string t = Std(text);
    // A changed local port counts only once it passes. The server address and port count as
    // changed, and ask for confirmation, even when they failed their check.
    if ((index == 0 && t != Setup.cLocalPort && passed) || (index == 1 && t != Setup.cRemoteIP) ||
        (index == 2 && t != Setup.cRemotePort)) {
        Setup.lSettingChanged = true;
        if (!ConfirmConnectionChange()) keepFocus = true;
    }
    return keepFocus;
}

bool frmMobileClientSetup::RunPendingValidation() {
    if (pendingText_ < 0) return true;
    const int index = pendingText_;
    // The pending index is cleared before checking, so the queued call and a click that also runs
    // this cannot check the same box twice.
    pendingText_ = -1;
    // A hidden window, such as one already closing, skips the check and lets the action go on.
    if (!isVisible() || !Text_Validate(index)) return true;
    // restoringFocus_ stops OnFocusChanged from queuing a check for the control the focus is taken
    // from on its way back.
    restoringFocus_ = true;
    Text[index]->setFocus(Qt::OtherFocusReason);
    restoringFocus_ = false;
    return false;
}

void frmMobileClientSetup::OnFocusChanged(QWidget* old, QWidget* now) {
    // Only moves between controls of this window count: a message box taking the focus, or
    // the window losing it, is no leaving.
    if (!old || !now || !isAncestorOf(old) || !isAncestorOf(now)) return;
    if (!restoringFocus_) {
        for (int i = 0; i < static_cast<int>(Text.size()); ++i) {
            if (old != Text[i]) continue;
            // Only one check waits at a time. The first box left is checked, and a later box left
            // before it runs is not.
            if (pendingText_ >= 0) break;  // an earlier box's check comes first
            pendingText_ = i;
            // The check is queued, not run here, so its message box is not shown inside the focus
            // change itself. A click that arrives first runs it through RunPendingValidation.
            QMetaObject::invokeMethod(this, [this] { RunPendingValidation(); }, Qt::QueuedConnection);
            break;
        }
    }
    if (TDBGrid0->Holds(old) && !TDBGrid0->Holds(now)) LocationsGrid_Left();
    if (TDBGCompany->Holds(old) && !TDBGCompany->Holds(now)) CompaniesGrid_Left();
    // Leaving the mobiles grid writes any open cell edit, so the mobile's row is in the table
    // before other controls use it.
    if (TDBGMobile->Holds(old) && !TDBGMobile->Holds(now)) TDBGMobile->CommitPending();
}

// ---- Grids ----

void frmMobileClientSetup::LocationsGrid_Left() {
    Setup.GetCompanyList();
    // The new list shows the current mobile's companies, so that a tick adds to them.
    if (marksRow_ >= 0 && marksRow_ < Setup.xMobiles.Count(1))
        CompanyMarks::Show(Setup.xCompanies,
                           Setup.xMobiles(Setup.xMobiles.LowerBound(1) + marksRow_, MobileCol::AllowedCompanies).ToText());
    // Marks shown from the list are no change of the user's, so the join on leaving the companies
    // grid is not triggered by them.
    marksChanged_ = false;
    BindGrids(3);
}

void frmMobileClientSetup::CompaniesGrid_Left() {
    // The open editor is committed first, so a tick still in its editor counts in marksChanged_.
    TDBGCompany->CommitPending();
    if (!marksChanged_) return;
    marksChanged_ = false;
    if (marksRow_ < 0 || marksRow_ >= mobilesModel_->rowCount()) return;
    const QModelIndex cell = mobilesModel_->index(marksRow_, 2);
    const std::string earlier = mobilesModel_->data(cell, Qt::EditRole).toString().toStdString();
    const std::string joined = CompanyMarks::Join(Setup.xCompanies, earlier);
    // On the add-new row the list is written even when it equals what the cell already shows.
    if (joined != earlier || marksRow_ >= Setup.xMobiles.Count(1))
        mobilesModel_->setData(cell, QString::fromStdString(joined), Qt::EditRole);
}

void frmMobileClientSetup::MobilesGrid_RowChanged(int row) {
    marksRow_ = row;
    marksChanged_ = false;
    std::string allowed;
    // A row of -1 or the add-new row leaves allowed empty, so Show clears every mark.
    if (row >= 0 && row < Setup.xMobiles.Count(1))
        allowed = Setup.xMobiles(Setup.xMobiles.LowerBound(1) + row, MobileCol::AllowedCompanies).ToText();
    // With no companies loaded there is nothing to mark or rebind, but marksRow_ has still moved
    // to the new row.
    if (Setup.xCompanies.Count(1) == 0) return;
    CompanyMarks::Show(Setup.xCompanies, allowed);
    BindGrids(3);
}

void frmMobileClientSetup::MobilesGrid_DeleteRow() {
    if (Box("Really you want to delete row.", mb::AskYesNo, true) != mb::IdYes) return;
    const int row = TDBGMobile->currentIndex().row();
    // The row is checked only after the question, because the add-new row sits past the table's
    // last row.
    if (row < 0 || row >= Setup.xMobiles.Count(1)) return;  // the add-new row has nothing to delete
    mobilesModel_->removeRows(row, 1);
    // A removed mobile is a change like an edited one: closing without saving asks first.
    Setup.lSettingChanged = true;
}

// Also with a cell's editor open: the key asks, and the editor keeps its text.
void frmMobileClientSetup::MobilesGrid_KeyPress(QKeyEvent* key) {
    // Only Shift, Ctrl and Alt are compared, so the key must be Ctrl+D exactly: Ctrl+Shift+D does
    // not delete.
    const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key->key() != Qt::Key_D || mods != Qt::ControlModifier) return;
    // Accepting tells EditGrid the key is taken, so neither the grid nor its open editor acts on
    // it.
    key->accept();
    MobilesGrid_DeleteRow();
}

// ---- Buttons ----

void frmMobileClientSetup::Command_Click(int index) {
    if (!RunPendingValidation()) return;
    if (index == 0) {
        if (Box("Really you want to cancel settings.", mb::AskYesNo, true) != mb::IdYes) return;
        // Cancel reloads the stored settings into Setup and rebinds every grid to them before
        // closing.
        Setup.GetSettings();
        BindGrids(0);
        UnloadForm();
        return;
    }
    // The controls are copied into Setup before the checks, so Setup holds the typed values even
    // when a check then fails.
    ReadSettingsFromControls();
    if (!ValidateSettings()) return;
    if (Setup.SaveSettings()) UnloadForm();
}

void frmMobileClientSetup::ReadSettingsFromControls() {
    const bool direct = Check[0]->isChecked();
    if (Std(Text[0]->text()) != Setup.cLocalPort || Std(Text[1]->text()) != Setup.cRemoteIP ||
        Std(Text[2]->text()) != Setup.cRemotePort || direct != Setup.lStaticIP)
        Setup.lConnectionParemeterChanged = true;
    Setup.lStaticIP = direct;
    Setup.cLocalPort = Std(Text[0]->text());
    Setup.cRemoteIP = Std(Text[1]->text());
    Setup.cRemotePort = Std(Text[2]->text());
    Setup.cDongleNo = Std(Text[3]->text());
    Setup.lCurrentYearOnly = Check[1]->isChecked();
    Setup.lAutoStart = Check[2]->isChecked();
    Setup.cBlockIPs = Trim(Std(Text[4]->text()));
}

bool frmMobileClientSetup::ValidateSettings() {
    try {
        if (Check[0]->isChecked()) {
            // Only the fields of the chosen mode are checked: the local port for a static IP,
            // otherwise the server address and port.
            if (!ValidatePort(Text[0]->text())) return false;
        } else if (!ValidateIPAddress(Text[1]->text()) || !ValidatePort(Text[2]->text())) {
            return false;
        }
        // An open mobile cell edit is committed first, so the table check sees what is on screen.
        TDBGMobile->CommitPending();
        const std::string error = SettingRules::MobilesError(Setup.xMobiles);
        if (!error.empty()) {
            Box(QString::fromStdString(error), mb::Warning, false);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // An error thrown while checking is shown as a warning and counts as a failed check.
        Box(QString::fromStdString(NumberDash(DescribeError(e))), mb::Warning, false);
        return false;
    }
}

// ---- Closing ----

void frmMobileClientSetup::UnloadForm() { close(); }

// Escape and the window's close button go through close, so closeEvent's question applies to them
// too.
void frmMobileClientSetup::reject() { close(); }

void frmMobileClientSetup::closeEvent(QCloseEvent* event) {
    if (Setup.lSettingChanged) {
        if (Box("You have not saved setting." + kCRLF + "Really you want to close exit.", mb::AskYesNo, false) !=
            mb::IdYes) {
            event->ignore();
            return;
        }
        // Closing without saving drops the edits by reloading the stored settings and rebinding
        // the grids.
        Setup.GetSettings();
        BindGrids(0);
    }
    event->accept();
    // closeAnswered_ is set before done, so done does not reload the settings a second time.
    closeAnswered_ = true;
    done(QDialog::Rejected);
}

void frmMobileClientSetup::done(int result) {
    // A route to done that did not pass through closeEvent, with unsaved changes, drops them by
    // reloading the stored settings.
    if (!closeAnswered_ && Setup.lSettingChanged) Setup.GetSettings();
    closeAnswered_ = true;
    QDialog::done(result);
}

}  // namespace orv
