# The two commands of the README. Everything else is CMake presets.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: run test deps install uninstall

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

# The programs into $(PREFIX)/bin, the data into $(PREFIX)/share/orvex, the desktop entry,
# icons and metadata into $(PREFIX)/share; uninstall removes what the last install wrote.
install: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	cmake --install build/default --prefix "$(PREFIX)"

uninstall:
	cmake -DMANIFEST=build/default/install_manifest.txt -P cmake/uninstall.cmake
