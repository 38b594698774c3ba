# The two commands of the README. Everything else is CMake presets.
JOBS ?= $(shell nproc)

.PHONY: run test deps

deps:
	@bash scripts/deps.sh

run: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	./build/game/orvex

test: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS)
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	bash scripts/fuzz.sh
