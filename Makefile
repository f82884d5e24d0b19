# Zandrel: `make run` builds and starts the program, `make test` builds it, the fuzz
# targets and every test and runs the tests, `make deb` builds the Debian package.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps configure build run test bench deb clean format format-check

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/zandrel $(ARGS)

test: build format-check
	cmake --build $(BUILD) --target fuzz -j $(JOBS)
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Every benchmark: the codec, the card store, the form in-process, the process-level rows,
# pnx against abook, duplicates, printing, and pnx sync against vdirsyncer on Radicale.
bench: build
	$(BUILD)/bench/bench_codec
	$(BUILD)/bench/bench_cardstore
	$(BUILD)/bench/bench_form
	./bench/bench_process.py $(BUILD)
	bench/bench_exchange.py $(BUILD)
	$(BUILD)/bench/bench_duplicates
	taskset -c 0 $(BUILD)/bench/bench_duplicates | tail -n 1
	bench/bench_pnx_duplicates.py $(BUILD)
	$(BUILD)/bench/bench_print
	bench/bench_sync.py $(BUILD)

# The Debian package, $(BUILD)/zandrel_VERSION_ARCH.deb.
deb: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)

# Sources the style applies to: every C++ file git knows.
SOURCES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null)

format: deps
	clang-format -i $(SOURCES)

format-check: deps
	clang-format --dry-run -Werror $(SOURCES)
