# make play   build a release and play it in a window
# make test   build with warnings as errors and run every test (headless)
# make bench  build a release and print the headline figures
# make asan   build with AddressSanitizer and UndefinedBehaviorSanitizer and run the tests
# make fuzz   build the libFuzzer targets (clang) and run each for FUZZ_SECONDS (default 60);
#             FUZZ_JOBS targets at once (default 1), FUZZ_TARGETS to pick some (default all)
# make clean  remove the preset build folders (build/debug, release, asan, ci, fuzz)
# make install PREFIX=DIR  build a release and install it under DIR (default /usr/local)
# make package             build a release and its .deb (build/release/topple_*.deb)

SHELL := /bin/bash
NPROC := $(shell nproc 2>/dev/null || echo 4)
PREFIX ?= /usr/local

FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
FUZZ_JOBS ?= 1

.PHONY: play test bench asan fuzz clean bootstrap install package

bootstrap:
	@scripts/bootstrap

play: bootstrap
	cmake --preset release
	cmake --build --preset release --target topple --parallel $(NPROC)
	@if [[ -z "$$DISPLAY" && -z "$$WAYLAND_DISPLAY" ]]; then \
	    echo "play: no DISPLAY or WAYLAND_DISPLAY; the window may not open (try: xvfb-run -a build/release/topple)"; \
	fi
	build/release/topple

test: export SDL_VIDEODRIVER := dummy
test: export SDL_AUDIODRIVER := dummy
test: bootstrap
	cmake --preset ci
	cmake --build --preset ci --parallel $(NPROC)
	ctest --preset ci --output-on-failure -j$(NPROC)

bench: bootstrap
	cmake --preset release
	cmake --build --preset release --target topple topple-levels topple_bench topple_bare_window topple_play_window topple_present_hook --parallel $(NPROC)
	scripts/bench build/release

asan: export SDL_VIDEODRIVER := dummy
asan: export SDL_AUDIODRIVER := dummy
asan: bootstrap
	cmake --preset asan
	cmake --build --preset asan --parallel $(NPROC)
	ctest --preset asan --output-on-failure -j$(NPROC)

# The prefix is compiled in as the last place the game looks for its content (it looks beside
# its binary first), so the release is configured for it.
install: bootstrap
	cmake --preset release -DCMAKE_INSTALL_PREFIX="$(PREFIX)"
	cmake --build --preset release --target topple topple-levels topple_icons --parallel $(NPROC)
	cmake --install build/release

package: bootstrap
	cmake --preset release -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build --preset release --target topple topple-levels topple_icons --parallel $(NPROC)
	cd build/release && cpack -G DEB
	@ls build/release/topple_*.deb
fuzz:
	@scripts/bootstrap fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz --parallel $(NPROC) --target fuzz_targets
	FUZZ_JOBS=$(FUZZ_JOBS) scripts/fuzz build/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf build/debug build/release build/asan build/ci build/fuzz
