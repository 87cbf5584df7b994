# Makefile - build, run and test genv and the spring demo.
#
#   make run     build the demo alone into build/ and run it (headless: Xvfb, screenshot,
#                Esc); installs only the build group (and Xvfb where there is no display)
#   make test    build and test build/ (normal) on the classic SDL 1.2 and again on
#                sdl12-compat, build-compat-dev/ (built against sdl12-compat's own
#                headers), build-sdl-ttf/ (genv's text tests with its text on SDL_ttf,
#                the GENV_TEXT=sdl_ttf build option), build-asan/ (ASan + UBSan),
#                build-fuzz/ (the canvas fuzzer for a minute, the BMP loader's for half
#                a minute; clang), the web pages and kit in headless chromium, and the
#                Windows build under Wine (build-windows/)
#   make check   the quick round: build build/'s unit tests (label `check`: every test but
#                those labelled `slow`) and run them, on the classic SDL 1.2
#   make bench   build build/ with the benchmarks and run them (JSON in build/bench.json,
#                TrueType text on genv's own and on SDL_ttf as ratios, build/text-bench.json),
#                and measure the demo's processor time on both SDL 1.2 libraries and,
#                beside them, the whole browser's for its page (headless chromium), and
#                genv-grade's speed-up over a class with all cores against one
#   make web     build the web pages (Emscripten) into build-web/site/, and the web kit
#                (cmake --install build-web --prefix DIR; docs/guide.md tells more)
#   make guide-pictures  make the guide's reference pictures anew (docs/reference/, from
#                their examples, by genv-run) and the README's (docs/screenshot.txt);
#                guide_pictures_test and readme_screenshot_test check them
#   make windows cross-build genv, the demo and the examples for 64-bit Windows
#                (MinGW-w64; SDL 1.2 and FreeType from Debian's sources, once) and
#                make the package folder build-windows/genv-VERSION-windows-x86_64/ and
#                its .zip (VERSION: project()'s in CMakeLists.txt)
#   make test-windows  the Windows build's tests under Wine on a virtual X server
#   make deb     Debian packages (dpkg-buildpackage with debian/, checked by lintian) into
#                build-deb/: libgenv1, libgenv-dev, genv-tools, genv-spring
#   make clean   remove the build trees
#
# SPDX-License-Identifier: Zlib

BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
CMAKE      ?= cmake
CTEST      ?= ctest
EMCMAKE    ?= emcmake
NPM        ?= npm
NODE       ?= node
# emcc's JavaScript optimiser finds its parser (Debian's node-acorn) only through this.
export NODE_PATH ?= /usr/share/nodejs

# sdl12-compat (SDL 1.2 over SDL 2), unpacked next to the classic SDL 1.2 by
# scripts/setup-compat: programs run on it with COMPAT_LIB in LD_LIBRARY_PATH, and
# build against it with COMPAT_PC in PKG_CONFIG_PATH.
COMPAT_DIR := $(CURDIR)/build/sdl12-compat
COMPAT_LIB := $(COMPAT_DIR)/usr/lib/x86_64-linux-gnu/sdl12-compat
COMPAT_PC  := $(COMPAT_DIR)/usr/lib/x86_64-linux-gnu/pkgconfig
ON_COMPAT  := GENV_EXPECT_SDL=compat LD_LIBRARY_PATH=$(COMPAT_LIB)$${LD_LIBRARY_PATH:+:$$LD_LIBRARY_PATH}
# The tree built against sdl12-compat has no build run path: its programs find genv's
# own shared library, too, through LD_LIBRARY_PATH.
ON_COMPAT_DEV := GENV_EXPECT_SDL=compat LD_LIBRARY_PATH=$(COMPAT_LIB):$(CURDIR)/build-compat-dev/lib$${LD_LIBRARY_PATH:+:$$LD_LIBRARY_PATH}

# configure_build(DIR, CMAKE OPTIONS): configure and build one tree.
define configure_build
	$(CMAKE) -S . -B $(1) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(2)
	$(CMAKE) --build $(1) -j$(JOBS)
endef

# configure_build_test(DIR, CMAKE OPTIONS, ENVIRONMENT[, CTEST OPTIONS]): configure,
# build and run the tests of one tree, with the environment assignments given.
define configure_build_test
	$(call configure_build,$(1),$(2))
	cd $(1) && $(3) $(CTEST) --output-on-failure -j$(JOBS) $(4)
endef

# Each tree builds with all cores already; trees run one after another.
.NOTPARALLEL:
.PHONY: deps web-deps compat build run check test guide-pictures test-normal test-compat test-compat-dev test-sdl-ttf test-asan test-fuzz test-web web web-test-deps bench clean windows test-windows deb

deps:
	@scripts/setup-deps

# What the web build alone needs (Emscripten and its parts), not the test tools.
web-deps:
	@scripts/setup-deps web

compat:
	@scripts/setup-compat $(COMPAT_DIR)

build: deps
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	$(CMAKE) --build build -j$(JOBS)

# Only what the demo needs: the build group (and a virtual X server where there is no
# display), the demo and the library it loads; no tests, tools or examples are built.
run:
	@scripts/setup-deps build $$([ -n "$$DISPLAY" ] || echo headless)
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	$(CMAKE) --build build -j$(JOBS) --target spring
	@if [ -n "$$DISPLAY" ]; then \
	  build/spring/spring; \
	else \
	  scripts/run-headless build/spring/spring build/screenshot.png 5; \
	fi

guide-pictures: deps
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	$(CMAKE) --build build -j$(JOBS) --target guide_pictures

# The quick round, for the tests of what was just changed: `make check`, or one
# test: cd build && ctest -R canvas_test.
check: deps
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	$(CMAKE) --build build -j$(JOBS) --target tests_check
	cd build && GENV_EXPECT_SDL=classic $(CTEST) --output-on-failure -j$(JOBS) -L check

# Every tree is tested even when an earlier one fails (-k); `make test` fails if any did.
# The third tree, build-fuzz/, is the libFuzzer targets alone (clang), fuzzed for a minute
# and half a minute.
test: deps
	@$(MAKE) --no-print-directory -k test-normal test-compat test-compat-dev test-sdl-ttf test-asan test-fuzz test-web test-windows

test-normal:
	$(call configure_build_test,build,,GENV_EXPECT_SDL=classic)

# The normal tree's programs once more, on sdl12-compat (all but those declared
# NOT_ON compat and those labelled `once`, cmake/GenvTesting.cmake). memcheck is left to
# test-compat-dev, which runs it on the same sdl12-compat.
test-compat: compat
	$(call configure_build_test,build,,$(ON_COMPAT),-LE "not_on_compat|once" -E "^memcheck$$")

# Everything built against sdl12-compat's headers and sdl.pc, as users of systems that
# ship it as their SDL 1.2 build; genv's own tests and the memcheck run on it. The programs find the
# library through LD_LIBRARY_PATH, as the other run on it does, not a build RPATH. The
# examples (the learner's and the guide's) and the benchmarks, which neither runs, are
# not built.
COMPAT_DEV_CMAKE := -DCMAKE_SKIP_BUILD_RPATH=ON -DGENV_BUILD_EXAMPLES=OFF -DGENV_BUILD_BENCH=OFF
test-compat-dev: export PKG_CONFIG_PATH := $(COMPAT_PC)
test-compat-dev: compat
	$(call configure_build,build-compat-dev,$(COMPAT_DEV_CMAKE))
	cd build-compat-dev/genv && GENV_EXPECT_SDL_HEADERS=compat $(ON_COMPAT_DEV) \
	  $(CTEST) --output-on-failure -j$(JOBS) -LE not_on_compat
	cd build-compat-dev && GENV_EXPECT_SDL_HEADERS=compat $(ON_COMPAT_DEV) \
	  $(CTEST) --output-on-failure -R "^memcheck$$"

# genv built with its text on SDL_ttf (GENV_TEXT=sdl_ttf, a build option) in place of
# its own FreeType text: the text tests (label `text`) once more on it.
test-sdl-ttf:
	$(CMAKE) -S . -B build-sdl-ttf -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DGENV_TEXT=sdl_ttf -DGENV_BUILD_EXAMPLES=OFF
	$(CMAKE) --build build-sdl-ttf -j$(JOBS) --target tests_text
	cd build-sdl-ttf && GENV_EXPECT_SDL=classic $(CTEST) --output-on-failure -j$(JOBS) -L text

# The tests labelled `once` are the normal tree's alone (cmake/GenvTesting.cmake); the
# benchmarks, whose smoke runs are among them, are not built here.
ASAN_CMAKE := -DGENV_SANITIZE=ON -DGENV_BUILD_BENCH=OFF
test-asan:
	$(call configure_build_test,build-asan,$(ASAN_CMAKE),GENV_EXPECT_SDL=classic,-LE once)

# Without the test suite the top directory registers no tests: ctest runs in fuzz/.
test-fuzz:
	$(CMAKE) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DGENV_FUZZ=ON -DGENV_BUILD_TESTS=OFF
	$(CMAKE) --build build-fuzz -j$(JOBS) --target canvas_fuzzer bmp_fuzzer
	cd build-fuzz/fuzz && $(CTEST) -R "canvas_fuzz|bmp_fuzz" --output-on-failure
	@grep -h -E "^canvas_fuzzer: [0-9]+ operations|^stat::number_of_executed_units" \
	  build-fuzz/fuzz/Testing/Temporary/LastTest.log || true

# The web pages: the demo and every examples/*.cpp, one page each, and an index page.
# Configuring fetches Debian's FreeType source once and builds it for WebAssembly.
web: web-deps
	$(EMCMAKE) $(CMAKE) -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DGENV_BUILD_TESTS=OFF
	$(CMAKE) --build build-web -j$(JOBS)
	@echo "make web: the pages are in build-web/site/ - serve them with"
	@echo "  python3 -m http.server -d build-web/site 8000   and open http://localhost:8000/"
	@echo "  The web kit, for pages of your own programs: cmake --install build-web --prefix DIR"

# The browser tests' one npm package (playwright-core, which drives Debian's chromium),
# installed from the lock file when it is missing or older than the lock.
web-test-deps:
	@if [ ! tests/web/node_modules/.package-lock.json -nt tests/web/package-lock.json ]; then \
	  $(NPM) ci --prefix tests/web --no-audit --no-fund; \
	fi

# The pages in headless chromium; the demo's frames and TrueType text (metrics and
# pixels) are compared with native ones, which build/tests/ draws on a virtual X server,
# and the examples' frames (driven by tests/examples/scripts.txt) with their pictures.
# The web kit is installed, and a program outside the tree made a page with it
# (kit_test.mjs). The guide's entries' pages show their pictures' first frames
# (guide_test.mjs).
test-web: deps web web-test-deps
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	$(CMAKE) --build build -j$(JOBS) --target spring_frame text_probe draw_probe kit_probe genv-run
	GENV_WEB_BUILD=build-web NATIVE_BUILD=build WITH_XVFB=scripts/with-xvfb \
	  $(NODE) --test tests/web/pages_test.mjs tests/web/page_ui_test.mjs tests/web/worker_test.mjs \
	    tests/web/kit_test.mjs tests/web/guide_test.mjs

# Windows: SDL 1.2 and FreeType, and genv-run's libpng and giflib, are cross-built into
# build-windows/deps/ once and kept;
# the tree build-windows/tree/ is built with cmake/windows/mingw-w64-x86_64.cmake.
WINDOWS_DIR := $(CURDIR)/build-windows
# The package is named after genv's one version, project()'s in CMakeLists.txt.
GENV_VERSION := $(shell grep -m1 -o '^project.genv VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)
WINDOWS_PACKAGE := $(WINDOWS_DIR)/genv-$(GENV_VERSION)-windows-x86_64
windows: deps
	JOBS=$(JOBS) scripts/build-windows-deps $(WINDOWS_DIR)/deps
	JOBS=$(JOBS) scripts/build-windows-run-deps $(WINDOWS_DIR)/deps
	$(CMAKE) -S . -B $(WINDOWS_DIR)/tree -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/windows/mingw-w64-x86_64.cmake \
	  -DGENV_WINDOWS_DEPS=$(WINDOWS_DIR)/deps/prefix -DGENV_NATIVE_BUILD=$(CURDIR)/build \
	  -DGENV_WINDOWS_PACKAGE=$(WINDOWS_PACKAGE)
	$(CMAKE) --build $(WINDOWS_DIR)/tree -j$(JOBS)
	scripts/package-windows $(WINDOWS_DIR)/tree $(WINDOWS_PACKAGE)

# Under Wine on one virtual X server, with a Wine prefix made for the run; the demo's
# frames are compared with native ones, which build/ draws, and genv-run.exe's shots
# with those of build/'s genv-run.
test-windows: windows
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	$(CMAKE) --build build -j$(JOBS) --target spring_frame genv-run spring genv_run_input_probe
	tests/windows/run_tests.sh $(WINDOWS_DIR)/tree -j$(JOBS)

bench: deps compat web web-test-deps
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DGENV_BUILD_BENCH=ON
	$(CMAKE) --build build -j$(JOBS)
	scripts/with-xvfb 1920x1080 build/bench/genv_bench \
	  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
	  --benchmark_out=build/bench.json --benchmark_out_format=json
	scripts/with-xvfb 320x240 build/bench/genv_text_bench \
	  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
	  --benchmark_out=build/text-bench.json --benchmark_out_format=json
	scripts/bench-cpu build/spring/spring $(COMPAT_LIB) 10 build-web
	bench/grade_bench.sh build/bin/genv-grade

# The version is project()'s, in the packages' names and their debian/changelog.
deb:
	@scripts/setup-deps build deb
	scripts/make-deb build-deb $(JOBS)

clean:
	rm -rf build build-asan build-fuzz build-compat-dev build-sdl-ttf build-web build-windows build-deb
