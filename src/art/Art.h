#pragma once
// The game's art: every sprite is drawn at start-up from a recipe in WorldArt.cpp,
// BackgroundArt.cpp and UIArt.cpp. registerArt() hands them all to the sprite registry.
//
// World sprites: "world" is the size in world units at scale 1 (the camera shows 10 units
// vertically). UI sprites: "px" is the size in reference pixels of the 1920×1080 canvas; give a
// UIRect that size (or any size with the same aspect). Pivot is the centre unless noted.
//
// Colours: C = green, amber, blue, red, purple. Bottle shapes: S = wine, flask, soda.
// Themes: N = 0 sunny day, 1 sunset, 2 dusk, 3 night (theme n is used by levels 15n…15n+14).
//
// | name                          | world / px        | what                                     |
// |-------------------------------|-------------------|------------------------------------------|
// | bottle_S_C  (15 sprites)      | 0.36 × 0.9        | glass bottle with label; bottom at the   |
// |                               |                   | image bottom; outline: bottleOutline(S)  |
// | decal_crack                   | 0.34 × 0.34       | glass crack overlay for a hit bottle     |
// | shard_glass                   | 0.14 × 0.14       | glass shard particle                     |
// | plank_2 / plank_3 / plank_4   | 2/3/4 × 0.3       | wooden plank platform                    |
// | slab_2 / slab_3 / slab_4      | 2/3/4 × 0.3       | stone slab platform                      |
// | metal_2 / metal_3 / metal_4   | 2/3/4 × 0.3       | bolted metal girder (moving platforms)   |
// | spikeball                     | 0.8 × 0.8         | circling obstacle; body radius ≈ 0.3     |
// | log_round                     | 0.7 × 0.7         | circling obstacle: round log end         |
// | anchor                        | 0.36 × 0.36       | pivot bolt a circling obstacle turns on  |
// | crate                         | 0.6 × 0.6         | smashable wooden crate                   |
// | crate_piece_0 … crate_piece_3 | 0.6 × 0.14 (0,1)  | broken crate planks (horizontal),        |
// |                               | 0.14 × 0.6 (2,3)  | (vertical); scatter them as bodies       |
// | sling_stand_N (4 sprites)     | 0.5 × 1.3         | the slingshot's post on a stone base;    |
// |                               |                   | pivot bottom centre (0.5, 0)             |
// | sling_post_N (4 sprites)      | 0.5 × 5.5         | the same post, long: pivot at its top    |
// |                               |                   | (0.5, 1), where the fork sits; reaches   |
// |                               |                   | the ground from any slingshot height     |
// | sling_arm_back                | 0.36 × 0.6        | back (left) fork prong; pivot (0.5, 0)   |
// | sling_arm_front               | 0.36 × 0.6        | front (right) fork prong; pivot (0.5, 0) |
// | sling_band                    | 1 × 0.12          | rubber strip; pivot left (0, 0.5):       |
// |                               |                   | scale x to its length, rotate to aim     |
// | sling_pocket                  | 0.34 × 0.24       | leather pouch holding the ball           |
// | ball                          | 0.4 × 0.4         | the ball, with shine                     |
// | extra_ball                    | 0.75 × 0.75       | the rewarded ball, glowing               |
// | trail                         | 1.2 × 0.36        | soft streak; pivot right (1, 0.5): its   |
// |                               |                   | head sits at the ball, tail behind       |
// | trail_dot                     | 0.24 × 0.24       | soft dot for a particle trail            |
// | dot                           | 0.12 × 0.12       | trajectory preview dot                   |
// | decal_grass                   | 0.5 × 0.3         | grass tuft kicked up; pivot (0.5, 0)     |
// | decal_dust                    | 0.5 × 0.36        | dust puff on a platform                  |
// | ball_icon                     | 0.72 × 0.72 / 96  | ammo-row icon (world or UI)              |
// | plus_one                      | 1.25 × 0.94 / 160×120 | "+1" badge (world or UI)             |
// | bg_N (4 sprites)              | 24 × 10           | full background: sky, sun or moon,       |
// |                               |                   | clouds, hills, grass along the bottom    |
// | grass_N (4 sprites)           | 24 × 1            | grass strip; pivot bottom centre (0.5,0);|
// |                               |                   | matches the bottom of bg_N               |
// | glow_rays                     | 6 × 6             | soft sun-ray burst (themes 0–2); spin it |
// | glow_soft                     | 4 × 4             | soft round glow                          |
// | cloud_0 / cloud_1 / cloud_2   | 3 × 1.5           | loose clouds for parallax                |
// | panel_large                   | 1400 × 880 px     | rounded panel with soft shadow (level    |
// |                               |                   | select)                                  |
// | panel                         | 960 × 660 px      | rounded panel (next level, restart, …)   |
// | panel_small                   | 680 × 440 px      | rounded panel (rate, info, settings)     |
// | ribbon                        | 900 × 200 px      | title banner ribbon                      |
// | button_round_K[_pressed]      | 170 × 170 px      | round button; K = green, orange, blue    |
// | button_pill_K[_pressed]       | 440 × 150 px      | wide pill button                         |
// | icon_X                        | 96 × 96 px        | white glyph to put on a button; X = play,|
// |                               |                   | pause, sound_on, sound_off, info,        |
// |                               |                   | settings, leaderboard, share, rate,      |
// |                               |                   | video, next, prev, home, restart, levels,|
// |                               |                   | close                                    |
// | star_big / star_big_empty     | 200 × 200 px      | gold star / empty slot (next-level panel)|
// | star_small / star_small_empty | 56 × 56 px        | star on a level button                   |
// | lock                          | 80 × 96 px        | padlock                                  |
// | level_tile                    | 180 × 180 px      | unlocked level button (number drawn by a |
// |                               |                   | label on top)                            |
// | level_tile_locked             | 180 × 180 px      | locked level button, lock included       |
// | marker                        | 48 × 48 px        | small badge dot on a level button        |
// | progress_frame / progress_fill| 820 × 70 px       | loading bar frame and its fill           |
// | hint_hand                     | 1.3 × 1.64        | pointing hand of the aiming hint; pivot  |
// |                               |                   | at the fingertip (0.32, 0.95)            |
// | hint_ring                     | 0.9 × 0.9         | ripple where the hint's hand presses     |
// | plain                         | 1 × 1             | white square: tint it for a flat fill    |
// | hud_plate                     | 260 × 140 px      | dark translucent plate behind the goal   |
//
// Placing UI pieces: a panel's frame starts 26 px inside its image (the rest is shadow) and its
// cream face 50 px inside. A round button's face is centred 4 px above the image centre
// (3.5 px below it when pressed), a pill's 6 px above (1.5 px below when pressed): put the icon
// there, about 0.55 of the button's size. Level tiles: stars sit on the tile's lower edge.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "art/BottleKinds.h"
#include "engine/Math.h"
#include "engine/Sprite.h"

namespace game {

/// One sprite of the catalogue: what registerSprite needs.
struct ArtEntry {
    std::string name;
    int width = 0, height = 0;   // pixels
    float pixelsPerUnit = 100;
    eng::Vec2 pivot{0.5f, 0.5f};
    eng::SpriteRecipe recipe;
};

/// Every sprite of the game, in a stable order, built once on first use.
const std::vector<ArtEntry>& artCatalogue();
/// Registers every sprite of the catalogue with the sprite registry.
void registerArt();

/// The sprite name of theme n's background, grass strip and slingshot stand (n clamped to 0…3).
std::string backgroundSprite(int theme);
std::string grassSprite(int theme);
std::string standSprite(int theme);
/// The colour along the bottom edge of theme n's background: the ground to fill below it with.
eng::Color groundColor(int theme);
/// Where glow_rays has anything to show, the star of its rays and their round glow (about half
/// of the square), as a SpriteRenderer outline: its points (the star's, then its middle) and
/// the triangles that fill it.
std::vector<eng::Vec2> raysOutline();
std::vector<std::uint8_t> raysTriangles();

}  // namespace game
