# The commands of the README: `make run`, `make test`, `make demo` and `make package`.
JOBS ?= 2
RUN_DIR := build/run
TEST_DIR := build/test
PACKAGE_DIR := build/package

.PHONY: run test demo fuzz package deps build-run build-test clean

deps:
	@scripts/install-deps.sh

build-run: deps
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVIX_TESTS=OFF
	cmake --build $(RUN_DIR) -j $(JOBS)

run: build-run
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

# Only what the demo runs: the command-line program and the rule module.
demo: deps
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVIX_TESTS=OFF
	cmake --build $(RUN_DIR) -j $(JOBS) --target quorvix-cli Filters
	scripts/demo.sh $(RUN_DIR)

# The Debian package (build/package/quorvix_VERSION_ARCH.deb), from a build of its own
# without tests, installed under /usr.
package: deps
	cmake -S . -B $(PACKAGE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVIX_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build $(PACKAGE_DIR) -j $(JOBS) --target quorvix quorvix-cli Filters quorvix-sound icons man-pages \
	  debian-changelog
	cd $(PACKAGE_DIR) && cpack -G DEB

clean:
	rm -rf build
