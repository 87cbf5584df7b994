# Makefile - build, run and test genv and the spring demo.
#
#   make run     build into build/ and run the demo (headless: Xvfb, screenshot, Esc)
#   make test    build and test build/ (normal), build-asan/ (ASan + UBSan) and
#                build-fuzz/ (the canvas fuzzer for a minute, the BMP loader's for half
#                a minute; clang)
#   make bench   build build/ with the benchmarks and run them (JSON in build/bench.json)
#   make web     build the web pages (Emscripten) into build-web/site/
#   make clean   remove the build trees

BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
CMAKE      ?= cmake
CTEST      ?= ctest
EMCMAKE    ?= emcmake
NPM        ?= npm
NODE       ?= node
# emcc's JavaScript optimiser finds its parser (Debian's node-acorn) only through this.
export NODE_PATH ?= /usr/share/nodejs

# configure_build_test(DIR, CMAKE OPTIONS): configure, build and run the tests of one tree.
define configure_build_test
	$(CMAKE) -S . -B $(1) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(2)
	$(CMAKE) --build $(1) -j$(JOBS)
	cd $(1) && $(CTEST) --output-on-failure -j$(JOBS)
endef

# Each tree builds with all cores already; trees run one after another.
.NOTPARALLEL:
.PHONY: deps build run test test-normal test-asan test-fuzz test-web web web-test-deps bench clean

deps:
	@scripts/setup-deps

build: deps
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	$(CMAKE) --build build -j$(JOBS)

run: build
	@if [ -n "$$DISPLAY" ]; then \
	  build/spring/spring; \
	else \
	  scripts/run-headless build/spring/spring build/screenshot.png 5; \
	fi

# Every tree is tested even when an earlier one fails (-k); `make test` fails if any did.
# The third tree, build-fuzz/, is the libFuzzer targets alone (clang), fuzzed for a minute
# and half a minute.
test: deps
	@$(MAKE) --no-print-directory -k test-normal test-asan test-fuzz test-web

test-normal:
	$(call configure_build_test,build,)

test-asan:
	$(call configure_build_test,build-asan,-DGENV_SANITIZE=ON)

# Without the test suite the top directory registers no tests: ctest runs in fuzz/.
test-fuzz:
	$(CMAKE) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DGENV_FUZZ=ON -DGENV_BUILD_TESTS=OFF
	$(CMAKE) --build build-fuzz -j$(JOBS) --target canvas_fuzzer bmp_fuzzer
	cd build-fuzz/fuzz && $(CTEST) -R "canvas_fuzz|bmp_fuzz" --output-on-failure
	@grep -h -E "^canvas_fuzzer: [0-9]+ operations|^stat::number_of_executed_units" \
	  build-fuzz/fuzz/Testing/Temporary/LastTest.log || true

# The web pages: the demo and every examples/*.cpp, one page each, and an index page.
web: deps
	$(EMCMAKE) $(CMAKE) -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DGENV_BUILD_TESTS=OFF
	$(CMAKE) --build build-web -j$(JOBS)
	@echo "make web: the pages are in build-web/site/ - serve them with"
	@echo "  python3 -m http.server -d build-web/site 8000   and open http://localhost:8000/"

# The browser tests' one npm package (playwright-core, which drives Debian's chromium),
# installed from the lock file when it is missing or older than the lock.
web-test-deps:
	@if [ ! tests/web/node_modules/.package-lock.json -nt tests/web/package-lock.json ]; then \
	  $(NPM) ci --prefix tests/web --no-audit --no-fund; \
	fi

# The pages in headless chromium; the demo's frames and TrueType text metrics are
# compared with native ones, which build/tests/ draws on a virtual X server, and the
# examples' frames (driven by tests/examples/scripts.txt) with their pictures.
test-web: web web-test-deps
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	$(CMAKE) --build build -j$(JOBS) --target spring_frame text_probe draw_probe
	GENV_WEB_BUILD=build-web NATIVE_BUILD=build WITH_XVFB=scripts/with-xvfb \
	  $(NODE) --test tests/web/pages_test.mjs

bench: deps
	@if [ -d bench ]; then \
	  $(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DGENV_BUILD_BENCH=ON && \
	  $(CMAKE) --build build -j$(JOBS) && \
	  scripts/with-xvfb 1920x1080 build/bench/genv_bench \
	    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
	    --benchmark_out=build/bench.json --benchmark_out_format=json; \
	else \
	  echo "make bench: there is no bench/ directory yet"; \
	fi

clean:
	rm -rf build build-asan build-fuzz build-web
