#pragma once
#include <QStringList>
#include <QWidget>

#include <exception>
#include <memory>
#include <string>

#include "logviewer/SortImages.h"

class QLabel;
class QModelIndex;
class QPushButton;
class QTableView;
class QTimer;

namespace orv {

class Clock;
class DateBox;
class FilterHeader;
class ProgramGuard;
class LogGridModel;
class clsSetup;

// The viewer's window: a date range, the request-log grid (sorted by a heading click,
// filtered from the filter bar under the headings), the texts of one entry, the run-log
// folder. The data work is the settings-and-log object's; this window shows and forwards.
class frmOrvandelMobileLog : public QWidget {
    Q_OBJECT
public:
    // programFolder: where the program is installed (its executable's folder). The clock
    // gives today's date; the system clock when null.
    explicit frmOrvandelMobileLog(std::string programFolder, std::shared_ptr<const Clock> clock = nullptr,
                                  QWidget* parent = nullptr);
    ~frmOrvandelMobileLog() override;

    // Start-up checks; false when the program must end (the user has been told why).
    bool Form_Load();
    // The first activation's loads; later calls do nothing. Runs by itself after the window
    // is first shown.
    void Form_Activate();

    bool IsExecutingFromIDE() const { return false; }
    bool lActivated = false;
    bool IsUnloaded() const { return unloaded_; }

    clsSetup* Setup() const { return Setup_.get(); }
    DateBox* TDBDate(int index) const { return TDBDate_[index]; }
    QPushButton* cmdCommand(int index) const { return cmdCommand_[index]; }
    QTableView* TDBGrid() const { return TDBGrid_; }
    FilterHeader* FilterBar() const { return filterBar_; }
    LogGridModel* GridModel() const { return gridModel_; }
    QTimer* tmrTimer() const { return tmrTimer_; }
    // The data fields of the grid's columns, in column order.
    static QStringList DataFields();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildWindow();
    void BuildGrid(QWidget* frame);
    void UnloadForm();
    void ReleaseSetup();
    double Today() const;
    void ShowError(const std::exception& e);

    // Events of the settings-and-log object.
    void Setup_Message(const std::string& pMsgDescription, int pMsgButton, int pCancelButton, bool& pCancel);
    void Setup_ShowEvents(const std::string& pText);
    void Setup_RebindGrid();

    void TDBDate_CheckRange(int Index, bool& Cancel);
    void cmdCommand_Click(int Index);
    void OpenLogFolder();
    void LoadLogData();

    void TDBGrid_HeadClick(int ColIndex);
    void TDBGrid_ButtonClick(const QModelIndex& index);
    void TDBGrid_FilterChange();
    void tmrTimer_Timer();
    void ShowSortImage();
    void ClearSortImage();
    void ClearFilterText();
    void SetCurrentColumn(int column);

    std::string programFolder_;
    std::shared_ptr<const Clock> clock_;
    std::unique_ptr<clsSetup> Setup_;
    std::unique_ptr<ProgramGuard> guard_;
    bool unloaded_ = false;
    bool shown_ = false;

    DateBox* TDBDate_[2] = {};
    QPushButton* cmdCommand_[3] = {};
    QTableView* TDBGrid_ = nullptr;
    FilterHeader* filterBar_ = nullptr;
    LogGridModel* gridModel_ = nullptr;
    QTimer* tmrTimer_ = nullptr;
    SortImages imgMain;
};

}  // namespace orv
