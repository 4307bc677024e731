# The two commands of the README: `make run` plays the game, `make test` runs every test.
.PHONY: all deps build pack run test bench shots fuzz format clean web test-web test-arm64 check-libcxx check-android check-fresh balance

# Tests run on every core there is (at least 2); CTEST_PARALLEL_LEVEL, when set, decides.
TEST_JOBS ?= $(or $(CTEST_PARALLEL_LEVEL),$(shell n=$$(nproc 2>/dev/null || echo 2); [ "$$n" -ge 2 ] || n=2; echo $$n))

all: build

deps:
	@tools/install-deps.sh

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release

# The content as one zip archive (build/content.zip), as the APK carries it: bramble --content.
pack: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target content_zip
	@cp build/release/content.zip build/content.zip
	@echo "build/content.zip"

run: build
	build/release/bramble $(ARGS)

test: deps
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug
	@ctest --preset debug -j $(TEST_JOBS)

# The libFuzzer targets under clang, each run FUZZ_SECONDS (default 60); see tools/fuzz.sh.
fuzz:
	@tools/fuzz.sh

# The browser build (build/web/) and its test in headless Chromium; neither is part of `make test`.
web:
	@tools/build-web.sh

test-web: web
	@tools/test-web.sh

bench: build
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# The balance report (docs/balance.md): the bot at three strengths, BALANCE_GAMES games each from
# BALANCE_SEED; BARRIER=file plays with another Barrier.json, BASELINE=old.json compares.
balance: build
	@BALANCE_GAMES="$(BALANCE_GAMES)" BALANCE_SEED="$(BALANCE_SEED)" BARRIER="$(BARRIER)" \
	  BASELINE="$(BASELINE)" tools/balance.sh

# The look book: every screen at every supported window size, both languages, in build/shots/.
shots: build
	@tools/make-shots.sh build/release/bramble build/shots

# Not part of `make test`: these install foreign-architecture and Android packages.
test-arm64:
	@tools/test-arm64.sh

check-libcxx:
	@tools/check-libcxx.sh

check-android:
	@tools/check-android.sh

# CI on a bare Debian 12 root made with debootstrap, from the current commit (tools/check-fresh.sh).
check-fresh:
	@tools/check-fresh.sh

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
