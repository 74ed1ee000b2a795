# Thin wrapper around the dependency installer and CMake. See README.md.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# Tests run two to a processor: most of them spend their time waiting (lock
# time-outs, child programs, mail and database servers, file watches), so one
# test a processor leaves the processors half idle.
TEST_JOBS ?= $(shell echo $$(( 2 * $(JOBS) )))

.PHONY: all deps configure build test run bench asan-test clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
		cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE); \
	fi

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

# Prints at its end how long the build and the tests took, and how many of
# the build's compilations the compiler cache answered.
test: deps
	@bash tools/timed-test.sh "$(BUILD_DIR)" "$(BUILD_TYPE)" "$(JOBS)" "$(TEST_JOBS)"

# Builds only what it starts: the programs and the demo maker (the CMake
# target "programs"), no test program.
run: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target programs
	bash tools/run-demo.sh $(abspath $(BUILD_DIR))

bench: build
	cmake --build $(BUILD_DIR) --target benchmarks

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer; the
# leaks of the Firebird client (memory it keeps for the life of the process)
# are suppressed, and any undefined behaviour fails its test.
asan-test: deps
	@if [ ! -f build-asan/build.ninja ]; then \
		cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLONIX_SANITIZE=ON; \
	fi
	cmake --build build-asan --parallel $(JOBS)
	cd build-asan && LSAN_OPTIONS=suppressions=$(abspath tools/sanitizers/lsan.supp) \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure --parallel $(JOBS)

clean:
	rm -rf $(BUILD_DIR) build-asan
