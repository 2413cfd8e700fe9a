// The animator: named clips on weighted layers, blended over a captured base pose.

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Render.h"

namespace eng {

// Built on first use, so the order in which static objects start up does not matter. It holds
// plain pointers and owns nothing: onEnable adds an animator and onDisable takes it out, so an
// entry has to leave the list before its animator is destroyed.
std::vector<Animator*>& enabledAnimators() {
    static std::vector<Animator*> v;
    return v;
}

// Needs keys sorted by time, which addState sees to. Times outside the keys hold the nearest end
// value, and a track without keys gives 0. Between keys the value is linear: with 10 at 1 s and 20
// at 3 s, t = 1.5 gives f = 0.25 and the result 12.5.
float AnimTrack::sample(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The early returns leave t strictly between the first and last key times, so hi is neither
    // begin() nor end() and hi - 1 exists. When inner keys share a time, sampling exactly there
    // starts from the last of them.
    auto hi = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float v, const Keyframe& k) { return v < k.time; });
    auto lo = hi - 1;
    const float span = hi->time - lo->time;
    if (span <= 0) return hi->value;
    const float f = (t - lo->time) / span;
    return lo->value + (hi->value - lo->value) * f;
}

namespace {

float readProperty(const Transform& t, AnimProperty p) {
    switch (p) {
        case AnimProperty::PositionX: return t.localPosition().x;
        case AnimProperty::PositionY: return t.localPosition().y;
        case AnimProperty::PositionZ: return t.localPosition().z;
        case AnimProperty::RotationZ: return t.localEulerAngles().z;
        case AnimProperty::ScaleX: return t.localScale().x;
        case AnimProperty::ScaleY: return t.localScale().y;
        case AnimProperty::ScaleZ: return t.localScale().z;
    }
    return 0;
}

// Reads the whole vector first so that the other components keep their values, and calls the
// setter only when the number really changes.
void writeProperty(Transform& t, AnimProperty p, float v) {
    Vec3 pos = t.localPosition(), rot = t.localEulerAngles(), scl = t.localScale();
    switch (p) {
        case AnimProperty::PositionX: if (pos.x != v) { pos.x = v; t.setLocalPosition(pos); } break;
        case AnimProperty::PositionY: if (pos.y != v) { pos.y = v; t.setLocalPosition(pos); } break;
        case AnimProperty::PositionZ: if (pos.z != v) { pos.z = v; t.setLocalPosition(pos); } break;
        case AnimProperty::RotationZ: if (rot.z != v) { rot.z = v; t.setLocalEulerAngles(rot); } break;
        case AnimProperty::ScaleX: if (scl.x != v) { scl.x = v; t.setLocalScale(scl); } break;
        case AnimProperty::ScaleY: if (scl.y != v) { scl.y = v; t.setLocalScale(scl); } break;
        case AnimProperty::ScaleZ: if (scl.z != v) { scl.z = v; t.setLocalScale(scl); } break;
    }
}

// Walks down from root one name at a time through direct children. An empty path gives root
// itself, empty parts are skipped (a//b equals a/b), the first child wins among equal names, and a
// missing part gives nullptr.
Transform* findPath(Transform& root, std::string_view path) {
    Transform* cur = &root;
    while (!path.empty() && cur) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        Transform* next = nullptr;
        for (Transform* c : cur->children())
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        cur = next;
    }
    return cur;
}

}  // namespace

void Animator::addState(std::string name, AnimClip clip) {
    for (auto& t : clip.tracks) {
        // A stable sort keeps keys with equal times in the order given, which decides the value on
        // each side of a step.
        std::stable_sort(t.keys.begin(), t.keys.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        bindingFor(t.path, t.property);
    }
    // Written as a negation so that NaN is caught too. evaluate and normalizedTime both divide by
    // the length.
    if (!(clip.length > 0)) {
        log("Animator state '" + name + "': length must be positive; using 1 s");
        clip.length = 1;
    }
    int i = findState(name);
    if (i >= 0) {
        // Replacing in place keeps the index, so a layer already playing this state carries on
        // with the new clip at its current time.
        states_[std::size_t(i)].clip = std::move(clip);
        return;
    }
    states_.push_back({std::move(name), std::move(clip)});
}

bool Animator::hasState(std::string_view name) const { return findState(name) >= 0; }

int Animator::findState(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return int(i);
    return -1;
}

// Creates all layers up to the index, so asking for layer 3 first also makes 0 to 2. This is why
// play and setLayerWeight reject indices above 31 before calling it.
Animator::Layer& Animator::layerAt(int layer) {
    if (layer < 0) layer = 0;
    while (int(layers_.size()) <= layer) layers_.push_back(Layer{});
    return layers_[std::size_t(layer)];
}

// An unknown state or layer is logged and changes nothing. Playing the current state again
// restarts it. The start is a fraction of the clip: 0.5 on a 2 s clip begins at 1 s.
void Animator::play(std::string_view state, int layer, float normalizedTime) {
    int s = findState(state);
    if (s < 0) {
        log("Animator on '" + gameObject().name() + "': no state '" + std::string(state) + "'");
        return;
    }
    if (layer < 0 || layer > 31) {
        log("Animator on '" + gameObject().name() + "': no layer " + std::to_string(layer));
        return;
    }
    Layer& L = layerAt(layer);
    L.state = s;
    if (!std::isfinite(normalizedTime)) normalizedTime = 0;
    L.time = normalizedTime * states_[std::size_t(s)].clip.length;
    // Makes the next evaluate show the start time exactly, instead of first stepping past it by
    // dt.
    L.fresh = true;
}

// The weight is stored as given, apart from non-finite values becoming 0. evaluate limits it to
// 0..1 and ignores it for layer 0, which always applies in full.
void Animator::setLayerWeight(int layer, float weight) {
    if (layer < 0 || layer > 31) {
        log("Animator on '" + gameObject().name() + "': no layer " + std::to_string(layer));
        return;
    }
    layerAt(layer).weight = std::isfinite(weight) ? weight : 0.0f;
}

float Animator::layerWeight(int layer) const {
    if (layer < 0 || layer >= int(layers_.size())) return 0;
    return layers_[std::size_t(layer)].weight;
}

const std::string& Animator::currentState(int layer) const {
    static const std::string none;
    if (layer < 0 || layer >= int(layers_.size())) return none;
    int s = layers_[std::size_t(layer)].state;
    return s >= 0 ? states_[std::size_t(s)].name : none;
}

// Time is not wrapped or clamped here, so the result passes 1: a 2 s clip at 5 s gives 2.5,
// looping or not.
float Animator::normalizedTime(int layer) const {
    if (layer < 0 || layer >= int(layers_.size())) return 0;
    const Layer& L = layers_[std::size_t(layer)];
    if (L.state < 0) return 0;
    return L.time / states_[std::size_t(L.state)].clip.length;
}

// Keeps one binding per path and property, shared by the tracks of every state. evaluate stops at
// the first match and relies on this.
Animator::Binding& Animator::bindingFor(const std::string& path, AnimProperty p) {
    for (auto& b : bindings_)
        if (b.property == p && b.path == path) return b;
    bindings_.push_back(Binding{path, p, {}, 0, false});
    return bindings_.back();
}

// Looks the target up again whenever the stored one is gone, so objects may appear or be replaced
// later. The base value is read only once, from the first target found; a later replacement is
// still blended from that base.
Transform* Animator::resolve(Binding& b) {
    if (Transform* t = b.target.get()) return t;
    Transform* t = findPath(transform(), b.path);
    b.target = t;
    if (t && !b.captured) {
        b.base = readProperty(*t, b.property);
        b.captured = true;
    }
    return t;
}

// Advances layer times, builds the whole pose in memory, then writes it. A dt that is negative or
// not finite counts as 0.
void Animator::evaluate(float dt) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    for (Layer& L : layers_) {
        if (L.state < 0) continue;
        if (L.fresh) L.fresh = false;
        else L.time += dt * speed;
    }
    // Pose: base, then each layer in turn.
    std::vector<float> pose(bindings_.size());
    std::vector<Transform*> targets(bindings_.size());
    // Starting from the base each time keeps blends from piling up between frames, and a property
    // that no active layer drives returns to its base. All targets are resolved before the first
    // write below, so bases captured in this call are read from unposed values.
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        targets[i] = resolve(bindings_[i]);
        pose[i] = bindings_[i].base;
    }
    for (std::size_t li = 0; li < layers_.size(); ++li) {
        const Layer& L = layers_[li];
        if (L.state < 0) continue;
        const float w = li == 0 ? 1.0f : clampf(L.weight, 0, 1);
        if (w <= 0) continue;
        const AnimClip& clip = states_[std::size_t(L.state)].clip;
        float t = L.time;
        if (clip.loop) {
            t = std::fmod(t, clip.length);
            // fmod keeps the sign of its input, and a negative speed can bring time below zero:
            // -0.25 in a 1 s clip becomes 0.75.
            if (t < 0) t += clip.length;
        } else {
            t = clampf(t, 0, clip.length);
        }
        for (const AnimTrack& tr : clip.tracks) {
            for (std::size_t i = 0; i < bindings_.size(); ++i) {
                if (bindings_[i].property != tr.property || bindings_[i].path != tr.path) continue;
                // Each layer moves the result so far towards its own sample, so order matters.
                // From base 0, layer 0 sampling 10 gives 10, then layer 1 sampling 20 at weight
                // 0.25 gives 12.5.
                pose[i] = pose[i] + (tr.sample(t) - pose[i]) * w;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < bindings_.size(); ++i)
        if (targets[i]) writeProperty(*targets[i], bindings_[i].property, pose[i]);
}

void Animator::awake() { renderer(); }

// The search prevents a second entry if this runs twice without onDisable between.
void Animator::onEnable() {
    auto& v = enabledAnimators();
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}

void Animator::onDisable() { std::erase(enabledAnimators(), this); }

}  // namespace eng
