#pragma once

#include <QBrush>
#include <QFont>
#include <QPoint>
#include <memory>
#include <vector>

#include "controls/color_scheme.h"
#include "controls/control_host.h"
#include "controls/medit.h"
#include "controls/mwnd.h"
#include "model/setup_doc.h"
#include "panel/measure_popup.h"
#include "platform/gui/font.h"

// One window with the panel's editors laid out as the panel places them (the global strip,
// the measure selector, four sample columns) and an open measure popup, then
// every bitmap, every cursor with its mask and hot spot, and the program icon.
class GalleryWindow : public ControlHost {
public:
    explicit GalleryWindow(Color base);
    ~GalleryWindow() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Opens the measure popup, which needs the window on screen to find its place.
    void showEvent(QShowEvent* event) override;

private:
    template <typename T>
    T& Make() {
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        controls_.push_back(std::move(owned));
        return ref;
    }
    MEdit& MakeEdit();
    void BuildGlobalStrip();
    void BuildStrip(int column);
    void BuildPopup();
    void BuildCatalogue();

    ColorScheme scheme_;
    const QFont panelFont_ = platform::pointFont("Arial", 70);
    QBrush panelBrush_;  // of baseColor, for the columns' text fields
    CSetupDoc setup_;    // what the measure popup shows
    // Before the fields: its own fields must go before it does.
    std::unique_ptr<CMeasurePopup> popup_;
    std::vector<std::unique_ptr<MWnd>> controls_;
    std::vector<std::unique_ptr<MEdit>> edits_;
    std::vector<QPoint> hotSpots_;  // in window coordinates
};
