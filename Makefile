# The two commands: `make play` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
TEST_DIR := build/test
REL_DIR := build/release
WEB_CHECK_DIR := build/web-check
WEB_DIR := build/web
WEB_SITE := build-web
WEB_PORT ?= 8080
# emcc's link step runs node tools that look for Debian's node modules here.
export NODE_PATH := /usr/share/nodejs

FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps play-deps test build-test web-check web web-test serve-web play bench replays fuzz clean

all: build-test

# The window set (GLFW, GL, OpenAL, fonts) is part of both commands. The test set (GoogleTest,
# Google Benchmark, emscripten, Xvfb, xdotool) and the web set (Chromium, the font subsetter,
# npm) and the collector set (the PostgreSQL server its tests run) are what the tests need;
# playing needs none of them.
deps:
	@PHALANX_DEPS_EXTRA="test window web collector" scripts/deps.sh

play-deps:
	@PHALANX_DEPS_EXTRA="window" scripts/deps.sh

$(TEST_DIR)/CMakeCache.txt:
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DPHALANX_SANITIZE=ON

build-test: deps $(TEST_DIR)/CMakeCache.txt
	cmake --build $(TEST_DIR) -j $(JOBS)

# Compiles the headless core with em++ so the browser build never drifts from the desktop one.
web-check: deps
	emcmake cmake -S . -B $(WEB_CHECK_DIR) -DCMAKE_BUILD_TYPE=Release -DPHALANX_HEADLESS_ONLY=ON > /dev/null
	cmake --build $(WEB_CHECK_DIR) -j $(JOBS) --target phalanx_core_all

# The game in a page: build-web/ holds index.html, phalanx.js, phalanx.wasm and phalanx.data.
web: deps
	emcmake cmake -S . -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release > /dev/null
	cmake --build $(WEB_DIR) -j $(JOBS) --target phalanx
	rm -rf $(WEB_SITE)
	cp -r $(WEB_DIR)/site $(WEB_SITE)

serve-web: web
	node scripts/serve-web.mjs $(WEB_SITE) $(WEB_PORT)

# Plays the page in headless Chromium for a few seconds (tests/web/play.mjs), then records a run
# in the page and replays it natively, and the other way round (tests/web/replay.mjs).
web-test: web build-test
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	node tests/web/play.mjs $(WEB_SITE)
	node tests/web/replay.mjs $(WEB_SITE) $(TEST_DIR)/apps/phalanx-sim/phalanx-sim levels/build.json

test: build-test web-check web-test
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

$(REL_DIR)/CMakeCache.txt:
	cmake -S . -B $(REL_DIR) -DCMAKE_BUILD_TYPE=Release

bench: deps $(REL_DIR)/CMakeCache.txt
	cmake --build $(REL_DIR) -j $(JOBS) --target phalanx-sim
	$(REL_DIR)/apps/phalanx-sim/phalanx-sim bench

# Records the kept replays (tests/replays/) again: each level played by the autopilot. Run it when
# a deliberate change to the game or the levels makes `make test` find them changed.
replays: deps $(REL_DIR)/CMakeCache.txt
	cmake --build $(REL_DIR) -j $(JOBS) --target phalanx-sim
	for n in 1 2 3 4 5; do \
	  $(REL_DIR)/apps/phalanx-sim/phalanx-sim play $$n --bot --record tests/replays/level$$n.replay || exit 1; \
	done

# The fuzz targets (fuzz/), built with clang-14 and libFuzzer, each run for FUZZ_SECONDS from a
# seed corpus of the levels and the scenario files. Not part of `make test`; see docs/fuzzing.md.
fuzz:
	@PHALANX_DEPS_EXTRA="fuzz" scripts/deps.sh
	@test -f $(FUZZ_DIR)/CMakeCache.txt || CXX=clang++-14 cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPHALANX_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target scene_loader_fuzz scenario_fuzz
	scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# Quietly: no directory lines from the nested make, no configure report unless it fails.
play: play-deps
	@mkdir -p $(REL_DIR)
	@test -f $(REL_DIR)/CMakeCache.txt || cmake -S . -B $(REL_DIR) -DCMAKE_BUILD_TYPE=Release > $(REL_DIR)/configure.log || \
	  (cat $(REL_DIR)/configure.log; exit 1)
	@cmake --build $(REL_DIR) -j $(JOBS) --target phalanx -- --no-print-directory
	$(REL_DIR)/apps/phalanx/phalanx

clean:
	rm -rf build $(WEB_SITE) tests/web/node_modules
