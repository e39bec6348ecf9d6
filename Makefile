# The front door: `make run` and `make test` install what is missing first.
BUILD ?= build
# cmake --build runs make again under us; its directory lines are noise.
MAKEFLAGS += --no-print-directory
# A pipe fails when any of its commands does, so that ctest's failures come
# through the filter of its lines.
SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
MANIFEST ?= $(BUILD)/install_manifest.txt
DEB_BUILD ?= build-deb

SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all configure build deps test sanitize fuzz run bench art install uninstall deb clean

all: build

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

deps:
	@tools/deps.sh

# ctest, its report in lines of at most 80 columns (see tools/test_lines.awk).
CTEST = ctest --output-on-failure -j $(JOBS) | awk -f $(CURDIR)/tools/test_lines.awk

test: deps build
	@cd $(BUILD) && $(CTEST)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# in a build folder of its own.
sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKTV_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && $(CTEST)

# Each libFuzzer target for FUZZ_SECONDS, built by clang with its sanitizers.
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DKTV_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Only what the window needs: the two programs, the artwork ktv embeds with
# them; the tests and benchmarks wait for `make test` and `make bench`.
run: deps configure
	@cmake --build $(BUILD) -j $(JOBS) --target ktv kinetta
	$(BUILD)/ktv examples/demo.pcx

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benches
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

art: configure
	@cmake --build $(BUILD) -j $(JOBS) --target art

# The prefix goes into the build, for the paths the manual pages name.
install:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

# Removes what the last install from this build put in place, by its
# manifest, when that install went to this PREFIX and DESTDIR (see
# tools/uninstall.sh).
uninstall:
	@tools/uninstall.sh "$(MANIFEST)" "$(PREFIX)" "$(DESTDIR)"

# ktv_VERSION_ARCH.deb from the install rules, built in a folder of its own
# for PREFIX /usr (see tools/deb.sh).
deb: deps
	@cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
	@cmake --build $(DEB_BUILD) -j $(JOBS) --target ktv kinetta
	@tools/deb.sh $(DEB_BUILD) .

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(DEB_BUILD)
