#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <string>
#include <utility>
#include <vector>

#include "controls/bitmap_resource.h"
#include "controls/control_host.h"
#include "platform/gui/color.h"
#include "platform/gui/device_context.h"
#include "platform/gui/rect.h"

// A shown host that remembers what its controls reported.
class TestHost : public ControlHost {
public:
    static constexpr platform::Color background = platform::Rgb(1, 2, 3);

    explicit TestHost(int width = 200, int height = 120) {
        SetBackgroundColor(platform::ToQColor(background));
        resize(width, height);
        show();
    }

    int OnControlEvent(int code, int x, int y, int id) override {
        const int result = ControlHost::OnControlEvent(code, x, y, id);
        reports.emplace_back(code, result);
        return result;
    }

    QImage Picture() { return grab().toImage(); }
    platform::Color At(int x, int y) { return platform::FromQColor(Picture().pixelColor(x, y)); }

    std::vector<std::pair<int, int>> reports;  // (code, id) for every event
};

inline platform::Color ColorAt(const QImage& image, int x, int y) {
    return platform::FromQColor(image.pixelColor(x, y));
}

// A bitmap resource as a control paints it in two colours, at its own size.
inline QImage Drawn(const std::string& name, platform::Color fore, platform::Color back) {
    BitmapResource bitmap;
    bitmap.SetName(name);
    const BitmapSize size = bitmap.GetSize();
    QImage image(size.width, size.height, QImage::Format_RGB32);
    QPainter painter(&image);
    platform::DeviceContext dc(painter, QRegion(0, 0, size.width, size.height));
    bitmap.Draw(dc, fore, back, 0, 0);
    return image;
}

// A part of a picture, in the format Drawn gives, so the two compare equal pixel for pixel.
inline QImage Part(const QImage& picture, const QRect& r) {
    return picture.copy(r).convertToFormat(QImage::Format_RGB32);
}
inline QImage Part(const QImage& picture, const platform::Rect& r) {
    return Part(picture, r.ToQRect());
}
