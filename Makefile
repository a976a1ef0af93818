# A thin front over the CMake presets. Every target first installs the packages it lacks.

JOBS ?= $(shell nproc)

.PHONY: all demo test sanitize bench fuzz lint format clean

# $(call build,PRESET[,TARGETS])
define build
	@scripts/install-packages build
	cmake --preset $(1) --log-level=WARNING
	cmake --build --preset $(1) -j $(JOBS) $(if $(2),--target $(2))
endef

all:
	$(call build,release)

demo:
	$(call build,release,orvel demo-agent demo-monitor)
	@scripts/demo build/release/bin

test: all
	ctest --preset release -j $(JOBS)

sanitize:
	$(call build,sanitize)
	ctest --preset sanitize -j $(JOBS)

bench:
	$(call build,release,vantrel-bench)
	build/release/bin/vantrel-bench build/bench.json

# Each fuzz target for FUZZ_SECONDS in FUZZ_JOBS processes; see scripts/fuzz.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1

fuzz:
	@scripts/install-packages build fuzz
	cmake --preset fuzz --log-level=WARNING
	cmake --build --preset fuzz -j $(JOBS)
	scripts/fuzz build/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

SOURCES = $(shell find $(wildcard src tests examples bench fuzz) -name '*.h' -o -name '*.cpp')

lint:
	@scripts/install-packages lint
	@clang-format --dry-run --Werror $(SOURCES)

format:
	@scripts/install-packages lint
	@clang-format -i $(SOURCES)

clean:
	rm -rf build
