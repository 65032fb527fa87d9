# Convenience front end over CMake. `make run` and `make test` install what is missing first:
# `make run` only what the game's build and run need, the other targets what they build too.
BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD?= build-bench
FUZZ_BUILD ?= build-fuzz
CLANG_BUILD?= build-clang
JOBS       ?= $(shell nproc)
# What `make run` builds: the game and its packed sample, none of the tests.
RUN_TARGETS:= ossaway sample_game
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
# A compiler warning fails CI's builds (CI=true, as .ci/run exports it); elsewhere it is only
# printed, so a newer compiler's new warning cannot stop a build. `make WARNINGS_AS_ERRORS=ON`
# fails on a warning anywhere.
WARNINGS_AS_ERRORS ?= $(if $(filter true,$(CI)),ON,OFF)
WARNINGS   := -DOSSAWAY_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS)

.PHONY: all deps deps-game deps-tests deps-bench deps-fuzz configure build test test-asan hostile bench bench-table fuzz clang run clean format

all: build

deps:
	@tools/install-deps.sh game tests benchmarks clang

deps-game:
	@tools/install-deps.sh game

deps-tests:
	@tools/install-deps.sh game tests

deps-bench:
	@tools/install-deps.sh game tests benchmarks

deps-fuzz:
	@tools/install-deps.sh game tests clang

configure:
	cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WARNINGS) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: deps-tests
	$(MAKE) build
	tests/game_slots.sh $(JOBS) $(BUILD)/game_slots.json
	tools/with-display.sh ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 300 --no-tests=error \
	  --resource-spec-file $(abspath $(BUILD))/game_slots.json

# A sanitized game starts two to three times slower: its tests get twice the timeout.
test-asan: deps-tests
	cmake -S . -B $(ASAN_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Debug -DOSSAWAY_SANITIZE=ON $(WARNINGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	tests/game_slots.sh $(JOBS) $(ASAN_BUILD)/game_slots.json
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  tools/with-display.sh ctest --test-dir $(ASAN_BUILD) -j $(JOBS) --output-on-failure --timeout 600 --no-tests=error \
	  --resource-spec-file $(abspath $(ASAN_BUILD))/game_slots.json

# The hostile-script run under both sanitizers: CALLS calls drawn from SEED (tests/hostile).
# A failure names the call; add TRACE=--trace to see every call's text before it runs.
CALLS ?= 1000000
SEED  ?= 1
hostile: deps-tests
	cmake -S . -B $(ASAN_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Debug -DOSSAWAY_SANITIZE=ON $(WARNINGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target hostile
	ASAN_OPTIONS=detect_leaks=0:handle_abort=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  tools/with-display.sh $(ASAN_BUILD)/tests/hostile/hostile --seed $(SEED) --calls $(CALLS) $(TRACE)

bench: deps-bench
	cmake -S . -B $(BENCH_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DOSSAWAY_BENCH=ON $(WARNINGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)

# The speed table: each hot path's benchmark beside its baseline, the ratio beside its goal.
bench-table: deps-bench
	JOBS=$(JOBS) tools/bench-table.sh $(BENCH_BUILD)

# The fuzz targets of fuzz/, built with clang against the sanitized libraries; tools/run-fuzz.sh runs them.
fuzz: deps-fuzz
	cmake -S . -B $(FUZZ_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSSAWAY_FUZZ=ON $(WARNINGS) \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Every target, tests and benchmarks included, compiled with clang-14 as well, so that the tree
# stays a program both compilers take; nothing is run. Unoptimized and without debug
# information, it costs CI little, and the tests are listed when run rather than when built.
clang: deps
	cmake -S . -B $(CLANG_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=None -DOSSAWAY_BENCH=ON $(WARNINGS) \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST
	cmake --build $(CLANG_BUILD) -j $(JOBS)

run: deps-game
	$(MAKE) configure
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)
	tools/run-game.sh $(BUILD) $(ARGS)

format:
	find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(CLANG_BUILD)
