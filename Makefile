# The two commands of the README: `make run` and `make test`.
JOBS ?= 2
RUN_DIR := build/run
TEST_DIR := build/test

.PHONY: run test fuzz deps build-run build-test clean

deps:
	@scripts/install-deps.sh

build-run: deps
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVIX_TESTS=OFF
	cmake --build $(RUN_DIR) -j $(JOBS)

run: build-run
	$(RUN_DIR)/quorvix-cli init >/dev/null
	$(RUN_DIR)/quorvix

build-test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVIX_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

test: build-test
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# Each libFuzzer target of tests/fuzz for FUZZ_SECONDS; new inputs join the saved corpora.
FUZZ_SECONDS ?= 60
fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) tests/fuzz/run.sh

clean:
	rm -rf build
