// The game in a real window (run it under Xvfb), played by PlayDriver.h's robot, measuring what
// the machine spends as a player would meet it:
//   play_window menu SECONDS   waits on the start screen: cpu_idle_menu_pct
//   play_window play SECONDS   fires shots on the heaviest level: cpu_play_pct, draw_cpu_frame_ms
//                              (process CPU per frame shown, the GL rasteriser's threads
//                              included), rss_play_mb (peak resident memory, VmHWM)
// Prints FIGURE lines. The span starts two seconds after the goal is reached.

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../PlayDriver.h"
#include "engine/Audio.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/Warmup.h"
#include "engine/Window.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[1]) != "menu" && std::string(argv[1]) != "play")) {
        std::fprintf(stderr, "usage: play_window menu|play SECONDS\n");
        return 2;
    }
    const bool play = std::string(argv[1]) == "play";
    const double span = std::atof(argv[2]);
    eng::warmUpGlDriver();  // as the game starts
    eng::setLogEcho(false);
    eng::useHeadlessAudio(false);  // the mixer plays, as in the game's window (SDL_AUDIODRIVER picks the device)
    const auto dir = bench::scratchDataDir(bench::kHeavyLevel);
    int rc = 0;
    {
        eng::Engine engine({1280, 720, 1});
        eng::setArtCacheFolder(eng::userCacheFolder());  // as the game does: a player's second start
        bench::startGame(engine, dir);
        bench::Robot robot(play ? bench::Robot::Goal::Level : bench::Robot::Goal::StartScreen);
        using Clock = std::chrono::steady_clock;
        Clock::time_point reachedAt{}, spanStart{};
        double cpuStart = 0;
        std::uint64_t presentsStart = 0;
        bool measuring = false, done = false;
        eng::WindowOptions w;
        w.width = 1280;
        w.height = 720;
        w.onFrame = [&] {
            if (done) return;
            const bool wasReached = robot.reached();
            robot.step();
            const auto now = Clock::now();
            if (!wasReached && robot.reached()) reachedAt = now;
            if (!robot.reached()) return;
            if (!measuring && now - reachedAt >= std::chrono::seconds(2)) {
                measuring = true;
                spanStart = now;
                cpuStart = bench::processCpuSeconds();
                presentsStart = eng::renderer().framesPresented();
            }
            if (measuring && std::chrono::duration<double>(now - spanStart).count() >= span) {
                const double wall = std::chrono::duration<double>(now - spanStart).count();
                const double cpu = bench::processCpuSeconds() - cpuStart;
                const auto frames = eng::renderer().framesPresented() - presentsStart;
                if (play) {
                    std::printf("FIGURE cpu_play_pct %.1f %%\n", 100.0 * cpu / wall);
                    std::printf("FIGURE draw_cpu_frame_ms %.2f ms\n", frames ? 1000.0 * cpu / double(frames) : 0.0);
                    std::printf("FIGURE rss_play_mb %.1f MB\n", bench::peakResidentMb());
                    std::printf("FIGURE frames_shown_play_per_s %.1f fps\n", double(frames) / wall);
                } else {
                    std::printf("FIGURE cpu_idle_menu_pct %.1f %%\n", 100.0 * cpu / wall);
                    std::printf("FIGURE frames_shown_menu_per_s %.1f fps\n", double(frames) / wall);
                }
                std::fflush(stdout);
                done = true;
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
        };
        rc = eng::runDesktop(engine, w);
        if (!done) {
            std::fprintf(stderr, "play_window: the robot did not finish (%s)\n", robot.reached() ? "span" : "goal");
            rc = 1;
        }
    }
    std::filesystem::remove_all(dir);
    return rc;
}
