# Two commands set everything up on a fresh Debian 12 machine:
#   make run   - install what is missing, build, start the desktop tool
#   make test  - install what is missing, build, run every test
#   make bench - build, then run the benchmarks (bench/run.sh; not part of make test)
#   make package - build, then make the Debian package in the build folder (cpack)
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
ORVO_WERROR ?= OFF
JOBS ?= $(shell nproc)

PACKAGES := build-essential cmake ninja-build pkg-config git ca-certificates \
  qt6-base-dev qt6-translations-l10n libxml2-dev libxml2-utils libgtest-dev libgmock-dev \
  libbenchmark-dev nlohmann-json3-dev libcli11-dev xvfb xauth fonts-noto-cjk clang \
  libclang-rt-14-dev hyperfine time strace valgrind libutf8proc-dev \
  qt6-pdf-dev qt6-image-formats-plugins libc-l10n desktop-file-utils appstream openbox xdotool x11-utils \
  qt6-svg-dev zlib1g-dev exfat-fuse exfatprogs ntfs-3g fusefat dosfstools xfsprogs btrfs-progs fuse3

ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
FUZZ_DIR ?= build-fuzz

.PHONY: all deps configure build test test-asan test-tsan test-fuzz run bench package format clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${db:Status-Status}\n' $$p 2>/dev/null | grep -qx installed || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  SUDO=; [ "$$(id -u)" -eq 0 ] || SUDO=sudo; \
	  export DEBIAN_FRONTEND=noninteractive; \
	  $$SUDO apt-get update -q && $$SUDO apt-get install -y -q --no-install-recommends $$missing; \
	fi

# The options are passed on every configure, so a changed ORVO_WERROR or BUILD_TYPE takes effect
# in an existing build folder.
configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DORVO_WERROR=$(ORVO_WERROR)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-asan test-tsan test-fuzz

# The core (and CLI) tests built with g++ under AddressSanitizer and UndefinedBehaviorSanitizer.
# The tests on real file systems run once, in the plain build: under the sanitizers' timing a
# pulled stick lands in other places each run, and they test the programs, not their memory.
# Warnings are never errors here, whatever ORVO_WERROR says: g++ 12 at -O1 with ASan reports
# false maybe-uninitialized warnings inside libstdc++ (std::regex).
test-asan: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
	  -DORVO_BUILD_GUI=OFF -DORVO_BUILD_BENCH=OFF -DORVO_WERROR=OFF
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS) -LE realfs

# The core tests under ThreadSanitizer: the conversion works out SURV_TSK.XML on a second
# thread. The huge-file test is left out: its time and memory bounds do not hold under TSan.
test-tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
	  -DORVO_BUILD_GUI=OFF -DORVO_BUILD_CLI=OFF -DORVO_BUILD_BENCH=OFF -DORVO_WERROR=$(ORVO_WERROR)
	cmake --build $(TSAN_DIR) -j $(JOBS) --target orvo_core_tests
	tests/run-tsan.sh $(TSAN_DIR)/tests/orvo_core_tests --gtest_brief=1 --gtest_filter=-BadMediumSize.*

# The fuzz targets (clang, libFuzzer) and a short smoke run of each over its seed corpus.
test-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DORVO_BUILD_FUZZ=ON -DORVO_BUILD_GUI=OFF -DORVO_BUILD_CLI=OFF -DORVO_BUILD_BENCH=OFF \
	  -DORVO_WERROR=$(ORVO_WERROR)
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	cd $(FUZZ_DIR) && ctest --output-on-failure

run: build
	@if [ -x $(BUILD_DIR)/src/gui/OrvoImageConverter ]; then \
	  exec $(BUILD_DIR)/src/gui/OrvoImageConverter; \
	else echo "The desktop tool is not built yet."; exit 1; fi

bench: build
	bench/run.sh $(BUILD_DIR)

# $(BUILD_DIR)/orvo-image-converter_<version>_<arch>.deb; it carries the window's screenshot when
# make test has taken it.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

format: configure
	cmake --build $(BUILD_DIR) --target format

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) $(FUZZ_DIR)
