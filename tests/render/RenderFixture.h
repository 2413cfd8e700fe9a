#pragma once
// Small sprites of our own and pixel probes for the render tests.

#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Render.h"

namespace rt {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kW = 320, kH = 180;  // 18 screen pixels per world unit

inline std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}

/// A w×h sprite filled with one colour; 18 pixels per unit, so 18 px = 1 world unit.
inline const eng::Sprite* solid(const char* name, eng::Color c, int w = 18, int h = 18,
                                eng::Vec2 pivot = {0.5f, 0.5f}) {
    eng::registerSprite(name, w, h, 18, pivot, [c](eng::Image& img) {
        for (auto& p : img.pixels) p = rgba(c.r, c.g, c.b, c.a);
    });
    return eng::findSprite(name);
}

/// 36×18 (2×1 units): white, with a red block filling its right quarter (its "nose").
inline const eng::Sprite* arrow() {
    eng::registerSprite("test/arrow", 36, 18, 18, {0.5f, 0.5f}, [](eng::Image& img) {
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                img.pixels[std::size_t(y * img.width + x)] = x >= 27 ? rgba(255, 0, 0) : rgba(255, 255, 255);
    });
    return eng::findSprite("test/arrow");
}

/// The pixel at screen (x, y), origin bottom left, y up.
inline eng::Color px(const eng::Image& img, int x, int y) {
    std::uint32_t v = img.pixels[std::size_t((img.height - 1 - y) * img.width + x)];
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

/// The pixel at a world point.
inline eng::Color pxWorld(const eng::Image& img, float wx, float wy) {
    float ppu = img.height / 10.0f;
    return px(img, int(wx * ppu + img.width * 0.5f), int(wy * ppu + img.height * 0.5f));
}

inline ::testing::AssertionResult sameColor(eng::Color a, eng::Color b, int tol = 2) {
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    if (d(a.r, b.r) <= tol && d(a.g, b.g) <= tol && d(a.b, b.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(a.r) << "," << int(a.g) << "," << int(a.b)
                                         << ") want (" << int(b.r) << "," << int(b.g) << "," << int(b.b) << ")";
}

struct RenderTest : ::testing::Test {
    std::unique_ptr<eng::Engine> engine;
    void SetUp() override {
        eng::setLogEcho(false);
        engine = std::make_unique<eng::Engine>(eng::EngineConfig{kW, kH, 7});
        eng::renderer().clearColor = {0, 0, 0, 255};
    }
    void TearDown() override { engine.reset(); }

    eng::SpriteRenderer& place(const char* name, const eng::Sprite* s, eng::Vec3 pos, int order = 0,
                               eng::Transform* parent = nullptr) {
        eng::GameObject& o = eng::createObject(name, parent);
        o.transform().setLocalPosition(pos);
        return o.addComponent<eng::SpriteRenderer>(s, order);
    }
};

}  // namespace rt
