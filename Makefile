# The front door: `make run` and `make test` install what is missing first.
BUILD ?= build
# cmake --build runs make again under us; its directory lines are noise.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build deps test run bench art clean

all: build

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

deps:
	@tools/deps.sh

test: deps build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: deps build
	$(BUILD)/ktv examples/demo.pcx

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benches
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

art:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target art

clean:
	rm -rf $(BUILD)
