#pragma once
// The orthographic main camera: centred on the world origin, half-height 5 world units.

#include "engine/Math.h"

namespace eng {

class Camera {
public:
    /// Half the visible height in world units.
    float orthographicSize = 5.0f;

    void setScreenSize(int widthPx, int heightPx);
    int pixelWidth() const { return w_; }
    int pixelHeight() const { return h_; }
    float aspect() const { return h_ > 0 ? float(w_) / float(h_) : 1.0f; }
    float halfWidth() const { return orthographicSize * aspect(); }
    /// Screen pixels per world unit.
    float pixelsPerUnit() const { return h_ > 0 ? float(h_) / (2 * orthographicSize) : 1.0f; }

    /// Screen pixels (origin bottom left, y up; z kept) to world units.
    Vec3 screenToWorldPoint(Vec3 px) const;
    Vec3 worldToScreenPoint(Vec3 world) const;

private:
    int w_ = 1920, h_ = 1080;
};

}  // namespace eng
