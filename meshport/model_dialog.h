#pragma once
// The model open dialog: the platform's open-file dialog with a statistics
// panel, the object list with a check box per mesh, centring and preview
// options and a rotating wire-frame preview of the ticked objects. Whenever
// the selection in the file list changes it reads the file, lists its objects,
// merges the ticked ones and redraws; Get3DSFigure takes the merged figure on OK.
#include <memory>
#include <string>
#include <vector>

#include "meshport/figure.h"
#include "meshport/model_kind.h"
#include "meshport/wire_frame.h"
#include "platform/gui/dialogs.h"

class TFile3DS;

/// Ids of the dialog's own controls (children of its extra area, Panel()).
enum : int {
    kStatisticPanelId = 3001,
    kStatisticTitleId = 3002,
    kStatisticFileId = 3003,
    kMeshCountLabelId = 3004,
    kVertexCountLabelId = 3005,
    kTriangleCountLabelId = 3006,
    kOptionPanelId = 3010,
    kCheckPreviewId = 3011,
    kNormAxisId = 3012,
    kRotateAxisBoxId = 3013,
    kRotateXId = 3014,
    kRotateYId = 3015,
    kRotateZId = 3016,
    kComboId = 3017,
    kSelAllId = 3018,
    kDeSelAllId = 3019,
    kInvAllId = 3020,
    kPicturePanelId = 3030,
    kPaintPanelId = 3031,
    kPaintImageId = 3032,
    kScrollBoxId = 3040,
    kObjCheckBaseId = 4000, ///< "ObjCheck" n has the id kObjCheckBaseId + n (n from 1)
};

/// The preview turns every 50 ms while a rotate box is ticked.
inline constexpr unsigned kPreviewTimerInterval = 50;

class TOpen3DSDialog {
  public:
    TOpen3DSDialog();
    ~TOpen3DSDialog();
    TOpen3DSDialog(const TOpen3DSDialog&) = delete;
    TOpen3DSDialog& operator=(const TOpen3DSDialog&) = delete;

    std::string InitialDir;
    /// After Execute: the file chosen.
    std::string FileName;

    /// Shows the dialog modally; true when the user opened a file.
    bool Execute(HWindow owner = nullptr);

    /// The extra area holding the dialog's controls (null while it is not shown).
    HWindow Panel() const { return PanelWindow; }
    /// A control of the dialog by id, wherever it sits in the extra area.
    HWindow Control(int id) const;

    TModelKind ReaderKind() const { return Kind; }
    /// The file whose objects are listed; empty when none is.
    const std::string& LoadedFile() const { return Loaded; }
    int ObjectCount() const { return static_cast<int>(Ticked.size()); }
    HWindow ObjectCheck(int number) const; ///< "ObjCheck" number, 1-based
    const TFigure& MergedFigure() const { return Merged; }
    const TFigure& PreviewFigure() const { return Preview; }
    const TPreviewAngles& Angles() const { return PreviewAngles; }
    bool TimerRunning() const { return TimerOn; }
    TCentring Centring() const { return CentringMode; }
    /// Whether object `number` (1-based) is ticked.
    bool ObjectTicked(int number) const {
        return number >= 1 && number <= ObjectCount() && Ticked[static_cast<std::size_t>(number - 1)];
    }

    /// Reads `path` as a selection change of the file list does.
    void SelectFile(const std::string& path);

  private:
    static LResult HookProc(HWindow panel, unsigned msg, WParam wp, LParam lp);
    LResult Handle(unsigned msg, WParam wp, LParam lp);
    void CreateControls();
    void PlaceAroundFileList();
    void RebuildObjectList();
    void RebuildFigure();
    void SetAllObjects(int action);
    void UpdateTimer();
    void UpdateStatistics();
    void DrawPreview();
    bool Checked(int id) const;

    TOpenFileName Request;
    TDialogTemplate Template;
    HWindow PanelWindow = nullptr;
    std::unique_ptr<TFile3DS> Reader;
    TModelKind Kind = TModelKind::None;
    std::string Loaded;
    std::vector<HWindow> ObjectChecks;
    std::vector<bool> Ticked; ///< one per object; kept when the windows are gone
    TCentring CentringMode = TCentring::MiniMax;
    bool ShowPreview = true;
    bool NormalizeAxis = false;
    bool Rotate[3] = {false, false, false};
    TFigure Merged;
    TFigure Preview;
    double PreviewScale = 50.0;
    TPreviewAngles PreviewAngles;
    bool TimerOn = false;
};
