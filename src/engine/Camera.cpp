/*
 * Maps between screen pixels and world units around the screen's centre; at 1920 by 1080 with
 * half-height 5, 108 pixels make one unit.
 */
#include "engine/Camera.h"

namespace eng {

void Camera::setScreenSize(int widthPx, int heightPx) {
    w_ = widthPx > 0 ? widthPx : 1;
    h_ = heightPx > 0 ? heightPx : 1;
}

Vec3 Camera::screenToWorldPoint(Vec3 px) const {
    float ppu = pixelsPerUnit();
    return {(px.x - w_ * 0.5f) / ppu, (px.y - h_ * 0.5f) / ppu, px.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    float ppu = pixelsPerUnit();
    return {world.x * ppu + w_ * 0.5f, world.y * ppu + h_ * 0.5f, world.z};
}

}  // namespace eng
