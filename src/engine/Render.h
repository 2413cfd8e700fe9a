#pragma once
// Drawing the world and the screen overlays: sprite renderers, the sprite atlas, the animator,
// and the render pass that clears, draws the world through the main camera, runs the overlay
// passes (the UI draws there) and presents.
//
// Coordinates. World units are turned into screen pixels by eng::mainCamera(). Every screen
// position in this file is in pixels with the origin at the bottom left, y up (the renderer
// turns it into SDL's top-left origin itself).
//
// Draw order of the world: sortingOrder ascending, then depth (world z: larger z is farther and
// drawn first), then creation order of the objects. Only enabled renderers of active objects
// are drawn. Overlay passes run after the world, in the order they were added (lower `order`
// first), and draw in call order.
//
// Backends. A window (see Window.h) gives the renderer an accelerated SDL renderer; without one
// the renderer is headless: frames are not drawn at all unless a screenshot is asked for, which
// draws the current frame with SDL's software renderer onto a surface of the screen size (its
// copies drawn by our own loops, to the same pixels: SoftBlit.h). Screenshots are bit-identical
// from run to run and on every machine.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Sprite.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// Sprites and the atlas (registerSprite / findSprite are declared in Sprite.h).

/// Registers a sprite made from an image the game already has (a downloaded picture, say);
/// replaces an earlier sprite of that name. Returns the sprite (never nullptr).
const Sprite* registerRuntimeSprite(std::string name, Image image, float pixelsPerUnit = 100,
                                    Vec2 pivot = {0.5f, 0.5f});
/// The pixels of `sprite`, drawn from its recipe on first use and kept; nullptr for nullptr.
const Image* spriteImage(const Sprite* sprite);
/// Every registered sprite, in registration order.
std::vector<const Sprite*> allSprites();
/// Draws every recipe not drawn yet and packs the atlas pages (the renderer does this on its
/// first drawn frame; call it to pay the cost earlier), waiting for a background build. Returns
/// the number of pages. Recipes run on worker threads, so a recipe must draw only into the
/// image it is given.
int buildAtlas();
/// The art scale vector sprites are drawn at for a screen of that height in pixels: the smallest
/// sixth of 1 that covers height / 1080, from 1/3 up to 1.
float artScaleFor(int screenHeight);
/// The art scale of the sprites packed now (0 before the first build). The renderer follows the
/// main camera's height: a frame after a resize that changes the scale draws the art again.
float artScale();
/// Marks sprites the first frame needs (the loading screen's): the first build draws only these,
/// the rest is built on a background thread from the next frame on. Unknown names are ignored.
void drawFirst(const std::vector<std::string>& names);
/// Whether every registered sprite (but the deferred ones) is drawn and packed (false before the
/// first build and while a background build runs).
bool artReady();
/// Sprites drawn only when wanted (what one screen or theme of many shows): the atlas leaves
/// them out until wantSprites() asks for them; a frame that shows one before draws it there and
/// then. Unknown names are ignored.
void deferSprites(const std::vector<std::string>& names);
/// Starts drawing deferred sprites on a background thread from the next frame on, so that they
/// are there before they are shown.
void wantSprites(const std::vector<std::string>& names);
/// Lets sprites go and defers them again (shown again later, they are drawn again); an atlas page
/// that holds nothing else is freed, its texture with it.
void releaseSprites(const std::vector<std::string>& names);
/// The folder of the disk cache of drawn atlas pages (and of made music, ClipCache.h); empty
/// (the default) keeps none.
void setArtCacheFolder(std::filesystem::path folder);
/// Largest side of an atlas page in pixels; larger sprites get a page of their own size.
constexpr int kAtlasPageSize = 2048;
/// Empty pixels kept around each sprite in the atlas (filled by extruding its edge).
constexpr int kAtlasPadding = 2;

// ---------------------------------------------------------------------------------------------

/// Draws a sprite at its object's world transform (position, rotation, scale; a negative scale
/// mirrors). Its world size is the sprite's pixels / pixelsPerUnit (or `size` when set), placed
/// so that the sprite's pivot lies on the object's position.
class SpriteRenderer : public Component {
public:
    const Sprite* sprite = nullptr;
    /// Multiplies the sprite's colours (alpha too).
    Color color{255, 255, 255, 255};
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;
    /// World size to draw instead of the sprite's own; (0, 0) keeps the sprite's size.
    Vec2 size{};
    /// A polygon in the sprite's unit square ((0, 0) its bottom-left corner), at most
    /// kMaxOutline points, outside which the sprite shows nothing; empty: the whole square.
    /// Convex, filled as a fan from its first point, unless outlineTriangles says how. A
    /// window fills only the inside (a round glow leaves its empty corners alone, and a change
    /// of it is redrawn only there); screenshots draw the whole square as ever.
    std::vector<Vec2> outline;
    static constexpr int kMaxOutline = 64;
    /// The triangles that fill the shape instead (three indices into `outline` each, none
    /// overlapping), for one that is not convex or is filled better otherwise; empty (or not
    /// whole triangles of it): the fan.
    std::vector<std::uint8_t> outlineTriangles;
    /// How far (pixels, at any corner of its outline) a window lets this sprite move before it
    /// draws it again; until then it shows it where it last drew it, so a slow turn of a large
    /// soft sprite is drawn in steps of that size rather than every frame. 0: every move of a
    /// pixel is drawn. Screenshots show it where it is.
    float holdPixels = 0;

    SpriteRenderer() = default;
    explicit SpriteRenderer(const Sprite* s, int order = 0, Color c = {255, 255, 255, 255})
        : sprite(s), color(c), sortingOrder(order) {}

    /// The world size drawn (before the transform's scale).
    Vec2 drawSize() const;

    void onEnable() override;
    void onDisable() override;
};

// ---------------------------------------------------------------------------------------------
// The animator: states are clips of keyframed transform tracks on descendants.

/// The transform property a track drives.
enum class AnimProperty { PositionX, PositionY, PositionZ, RotationZ, ScaleX, ScaleY, ScaleZ };

struct Keyframe {
    float time = 0;  // seconds from the start of the clip
    float value = 0;
};

/// One property of one transform over time, linearly interpolated between keys (held before
/// the first and after the last).
struct AnimTrack {
    /// Child path from the animator's object: "" is the object itself, "arm/band" is the child
    /// "band" of its child "arm".
    std::string path;
    AnimProperty property = AnimProperty::PositionX;
    std::vector<Keyframe> keys;  // sorted by time

    float sample(float t) const;
};

struct AnimClip {
    float length = 1.0f;  // seconds
    bool loop = false;    // loop, or hold the last pose
    std::vector<AnimTrack> tracks;
};

/// Plays named states on weighted layers and poses descendants in the late-update pass.
///
/// Blend rule, each frame: start from the base pose (the local values every animated property
/// had when the animator first posed it); then for each layer from 0 up that has a state, the
/// pose so far becomes lerp(pose so far, layer's clip pose, weight) for each property its clip
/// animates, with the weight clamped to [0, 1]. Layer 0 is the base layer: it is always applied
/// in full, whatever weight it was given (so a state played on it always shows). Properties that
/// no state of the animator animates are never written.
///
/// Time: a layer's time advances by Time::deltaTime × speed each late update, except on the
/// frame in which its state was started (that frame shows the requested normalised time).
/// normalizedTime = time / length and keeps growing past 1; a clamped clip holds its last pose,
/// a looping one wraps.
class Animator : public Component {
public:
    float speed = 1.0f;

    /// Adds (or replaces) the state `name`.
    void addState(std::string name, AnimClip clip);
    bool hasState(std::string_view name) const;
    /// Starts `state` on `layer` at `normalizedTime` (0 = its start, 1 = its end). An unknown
    /// state is logged and ignored; layers are created as needed (new ones have weight 0,
    /// layer 0 weight 1).
    void play(std::string_view state, int layer = 0, float normalizedTime = 0);
    void setLayerWeight(int layer, float weight);
    /// The weight last set (1 for layer 0 and 0 for others by default).
    float layerWeight(int layer) const;
    /// Name of the state playing on `layer`, "" when none.
    const std::string& currentState(int layer) const;
    float normalizedTime(int layer) const;
    int layerCount() const { return static_cast<int>(layers_.size()); }

    /// Advances the layers by `dt` seconds and poses the descendants (the late-update pass
    /// calls it with the frame's game time).
    void evaluate(float dt);

    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    struct State {
        std::string name;
        AnimClip clip;
    };
    struct Layer {
        int state = -1;
        float time = 0;
        float weight = 0;
        bool fresh = false;
    };
    struct Binding {
        std::string path;
        AnimProperty property;
        Ref<Transform> target;
        float base = 0;
        bool captured = false;
    };
    Layer& layerAt(int layer);
    int findState(std::string_view name) const;
    Binding& bindingFor(const std::string& path, AnimProperty p);
    Transform* resolve(Binding& b);

    std::vector<State> states_;
    std::vector<Layer> layers_{Layer{-1, 0, 1, false}};
    std::vector<Binding> bindings_;
};

// ---------------------------------------------------------------------------------------------

/// A picture the renderer can draw (text images of labels); the image is uploaded on first
/// draw. Opaque to game code.
class Texture;
/// A texture of `image`; nullptr for a missing or empty image.
std::shared_ptr<Texture> makeTexture(std::shared_ptr<const Image> image);

/// How a partly filled image is cut: Horizontal fills from the left, Vertical from the bottom,
/// Radial clockwise from the top (12 o'clock).
enum class FillDirection { Horizontal, Vertical, Radial };

/// The render pass of the engine (a System); it also runs the animators in lateUpdate.
class Renderer : public System {
public:
    using OverlayPass = std::function<void(Renderer&)>;

    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Screen size in pixels (the main camera's).
    int screenWidth() const;
    int screenHeight() const;

    /// Colour the frame is cleared to.
    Color clearColor{40, 44, 52, 255};

    /// Adds a pass that draws over the world each frame; lower `order` runs first, equal orders
    /// in the order added. Returns an id for removeOverlayPass (never 0).
    int addOverlayPass(OverlayPass pass, int order = 0);
    void removeOverlayPass(int id);

    // Drawing calls for overlay passes (screen pixels, origin bottom left, y up).

    /// Draws `sprite` into the rect (x, y, w, h), tinted by `color`, showing the fraction `fill`
    /// (clamped to 0..1) cut as `direction` says. A null sprite draws a plain rectangle.
    void drawSprite(const Sprite* sprite, float x, float y, float w, float h, Color color = {},
                    float fill = 1.0f, FillDirection direction = FillDirection::Horizontal);
    /// Draws `sprite` through `unitToScreen`, which maps the sprite's unit square ((0, 0) its
    /// bottom-left corner, (1, 1) its top-right) to screen pixels.
    void drawSprite(const Sprite* sprite, const Affine& unitToScreen, Color color = {});
    /// A plain rectangle.
    void drawRect(float x, float y, float w, float h, Color color);
    /// Draws `texture` into the rect, tinted by `color`. A null texture draws nothing.
    void drawTexture(const Texture* texture, float x, float y, float w, float h, Color color = {});

    /// Draws the current frame with the software renderer and writes it to `pngPath`. Returns
    /// false (and logs why) when the file cannot be written.
    bool screenshot(const std::string& pngPath);
    /// The current frame drawn with the software renderer, as an image (tests probe pixels).
    Image captureFrame();

    /// True while a frame is being drawn (overlay passes may skip work otherwise).
    bool drawingFrame() const;

    /// What the last drawn frame sent to the backend.
    struct FrameStats {
        int sprites = 0;     // world sprites drawn (on screen, enabled, visible)
        int quads = 0;       // every shape drawn, overlays included
        int batches = 0;     // draw calls sent to the backend
        int uploads = 0;     // textures filled (atlas pages, text images)
    };
    const FrameStats& lastFrameStats() const;
    /// Frames presented in a window so far (frames skipped because nothing changed not counted).
    std::uint64_t framesPresented() const;

    /// Builds this frame's draw list (sorting the world, running the overlay passes, batching the
    /// triangles) without sending it anywhere; returns the number of shapes (benchmarks time it).
    int buildFrame();

    void lateUpdate() override;
    void render() override;
    /// RenderReset: every texture is made and filled again on the next draw (pages whose pixels
    /// were let go are drawn again) and the next frame is drawn whole, without cached layers.
    /// DidEnterForeground: the next frame is drawn even when unchanged. LowMemory: drops the
    /// screenshot renderer.
    void appEvent(AppEvent e) override;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

/// A polygon of `sides` sides around the circle of `radius` about the middle of the unit
/// square, cut to the square: a SpriteRenderer outline for a round sprite whose texels lie
/// within `radius` (0.5 reaches the square's sides).
std::vector<Vec2> roundOutline(float radius, int sides = 16);

/// The current engine's renderer, created headless and registered on first use.
Renderer& renderer();
/// The current engine's renderer if one was made, else nullptr.
Renderer* rendererIfAny();

}  // namespace eng
