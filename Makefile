# The two commands of the README: `make run` plays the game, `make test` runs every test.
.PHONY: all deps build run test bench format clean test-arm64 check-libcxx check-android

all: build

deps:
	@tools/install-deps.sh

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release

run: build
	build/release/bramble $(ARGS)

test: deps
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug
	@ctest --preset debug

bench: build
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# Not part of `make test`: these install foreign-architecture and Android packages.
test-arm64:
	@tools/test-arm64.sh

check-libcxx:
	@tools/check-libcxx.sh

check-android:
	@tools/check-android.sh

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
