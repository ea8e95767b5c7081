# make demo   builds Kestrovan.asi and plays it on the bench (the stand-in game under Wine)
# make test   builds everything and runs every test
# make bench  prints the performance figures
# make classifier-report  how the login-dialog classifier decides the dialogs of tests/data
# make fuzz   runs every fuzz target for a bounded time (a minute each by default)
# make release  builds dist/Kestrovan-<version>.zip and dist/SHA256SUMS from the last
#               commit, twice in two folders, and checks both are the same bytes
# Each target first installs what is missing (scripts/setup.sh, as root on Debian 12);
# make release only what a release needs (scripts/setup.sh release).

BUILD   := build
NATIVE  := $(BUILD)/native
WIN32   := $(BUILD)/win32
JOBS    ?= $(shell nproc)
# make fuzz: seconds and workers per target, and which targets (all when empty).
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= 4
FUZZ_TARGETS ?=

.PHONY: all setup native win32 build test demo bench fuzz release classifier-report clean

all: build

setup:
	@bash scripts/setup.sh

native: setup
	@cmake -S . -B $(NATIVE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(NATIVE) -j $(JOBS)

win32: setup
	@cmake -S . -B $(WIN32) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
	@cmake --build $(WIN32) -j $(JOBS)
	@echo "built $(WIN32)/Kestrovan.asi"

build: native win32

test: build
	@bash scripts/run_tests.sh

demo: win32
	@KESTROVAN_ASI=$(CURDIR)/$(WIN32)/Kestrovan.asi bash scripts/with_wine.sh $(BUILD) \
	  wine $(WIN32)/kestrovan_demo.exe

bench: build
	@$(NATIVE)/kestrovan_bench --benchmark_min_time=0.2
	@echo "== figures measured under Wine"
	@KESTROVAN_ASI=$(CURDIR)/$(WIN32)/Kestrovan.asi KESTROVAN_FRAME_COST_SECONDS=10 bash scripts/with_wine.sh $(BUILD) \
	  wine $(WIN32)/kestrovan_bench_tests.exe --gtest_brief=1 --gtest_filter='*Figures*:*Cost*' 2>&1 \
	  | tr -d '\r' | grep -v -e '^Running main' -e '^X connection'

classifier-report: native
	@$(NATIVE)/kestrovan_classifier_report

fuzz: setup
	@cmake -S . -B $(BUILD)/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
	  -DKV_SANITIZE=OFF >/dev/null
	@cmake --build $(BUILD)/fuzz -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) FUZZ_TARGETS="$(FUZZ_TARGETS)" bash scripts/run_fuzz.sh

# A release needs only the module's build and the guide's checks.
release:
	@bash scripts/setup.sh release
	@JOBS=$(JOBS) bash scripts/release.sh

clean:
	rm -rf $(BUILD) dist
