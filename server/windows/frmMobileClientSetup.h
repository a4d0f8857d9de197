#pragma once
#include <array>

#include <QDialog>
#include <QString>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orv {

class EditGrid;
class XArrayModel;
class clsSetup;

// The server's settings dialog: connection mode and parameters, installation number, current
// year rule, automatic start, blocked addresses, and the grids of allowed locations, mobiles
// and each mobile's companies. Edits the settings object in place; "Save Settings" validates
// and writes the settings file, "Cancel Settings" (and closing after changes) reads it again.
class frmMobileClientSetup : public QDialog {
    Q_OBJECT
public:
    explicit frmMobileClientSetup(clsSetup& pSetup, QWidget* parent = nullptr);
    ~frmMobileClientSetup() override;

    // Shows a freshly made window modally on the settings object; returns once it has closed.
    static void GetSetting(clsSetup& pSetup, QWidget* parent);

    static QString InitialCaption() { return QStringLiteral("Orvandel Mobile Client Setup"); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape closes as the close box does
    // Ended without its close request (the session or the process ends): unsaved edits are
    // dropped, as closing without saving drops them.
    void done(int result) override;

private:
    void BuildControls();
    EditGrid* MakeGrid(XArrayModel*& model, int tableKind, const QString& name);
    void ShowSettings();
    void EnableConnectionControls();
    void SetAutoStartCaption(bool pStatic);
    bool ConfirmConnectionChange();
    bool ValidatePort(const QString& text);
    bool ValidateIPAddress(const QString& text);
    bool ValidateDongleNo(const QString& text);
    void ReadSettingsFromControls();
    bool ValidateSettings();
    void UnloadForm();
    // 0 all grids, 1 locations, 2 mobiles, 3 companies.
    void BindGrids(int type);

    void Check_Click(int index);
    // Leaving a text box; true keeps the focus in it.
    bool Text_Validate(int index);
    void Command_Click(int index);

    // Focus moves: a text box left is checked once the move has settled; a grid left acts at once,
    // before the control that takes the focus reacts.
    void OnFocusChanged(QWidget* old, QWidget* now);
    // Runs the check of a text box that was left; false when the focus went back to it (the
    // action that moved the focus then does not happen).
    bool RunPendingValidation();
    void LocationsGrid_Left();
    void CompaniesGrid_Left();
    void MobilesGrid_RowChanged(int row);
    void MobilesGrid_DeleteRow();
    void MobilesGrid_KeyPress(QKeyEvent* key);

    int Box(const QString& text, int style, bool untitled);

    clsSetup& Setup;
    bool lActivated = false;

    std::array<QCheckBox*, 3> Check{};
    std::array<QLabel*, 5> Label{};
    std::array<QLineEdit*, 5> Text{};
    std::array<QPushButton*, 2> Command{};
    EditGrid* TDBGrid0 = nullptr;
    EditGrid* TDBGCompany = nullptr;
    EditGrid* TDBGMobile = nullptr;
    XArrayModel* locationsModel_ = nullptr;
    XArrayModel* companiesModel_ = nullptr;
    XArrayModel* mobilesModel_ = nullptr;

    int pendingText_ = -1;         // the text box left whose check has not run yet
    bool restoringFocus_ = false;  // the focus is being put back into a text box
    int marksRow_ = -1;            // the mobiles-grid row whose companies the marks show
    bool marksChanged_ = false;    // the user ticked or cleared a company since then
    bool closeAnswered_ = false;   // the close request has run and let the window close
};

}  // namespace orv
