# The two commands: `make play` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
TEST_DIR := build/test
REL_DIR := build/release
WEB_CHECK_DIR := build/web-check

.PHONY: all deps test build-test web-check play bench clean

all: build-test

# The window set (GLFW, GL, OpenAL, fonts, Xvfb) is part of both commands: the test suite runs
# the window app under a virtual display.
deps:
	@PHALANX_DEPS_EXTRA=window scripts/deps.sh

$(TEST_DIR)/CMakeCache.txt:
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DPHALANX_SANITIZE=ON

build-test: deps $(TEST_DIR)/CMakeCache.txt
	cmake --build $(TEST_DIR) -j $(JOBS)

# Compiles the headless core with em++ so the browser build never drifts from the desktop one.
web-check: deps
	emcmake cmake -S . -B $(WEB_CHECK_DIR) -DCMAKE_BUILD_TYPE=Release -DPHALANX_HEADLESS_ONLY=ON > /dev/null
	cmake --build $(WEB_CHECK_DIR) -j $(JOBS) --target phalanx_core_all

test: build-test web-check
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

$(REL_DIR)/CMakeCache.txt:
	cmake -S . -B $(REL_DIR) -DCMAKE_BUILD_TYPE=Release

bench: deps $(REL_DIR)/CMakeCache.txt
	cmake --build $(REL_DIR) -j $(JOBS) --target phalanx-sim
	$(REL_DIR)/apps/phalanx-sim/phalanx-sim bench

play: deps $(REL_DIR)/CMakeCache.txt
	cmake --build $(REL_DIR) -j $(JOBS) --target phalanx
	$(REL_DIR)/apps/phalanx/phalanx --level 1

clean:
	rm -rf build
