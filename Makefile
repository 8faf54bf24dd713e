# Varnokin: `make run` builds and starts the program, `make test` builds and runs every test.

BUILD     ?= build
SAN_BUILD ?= build-san
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
RUN_DIR   ?= $(CURDIR)/$(BUILD)/run
PREFIX    ?= /usr/local

SOURCES = $(shell find src tests tools -name '*.cpp' -o -name '*.h' | grep -v '^tests/fuzz/corpus')

.PHONY: all build sanitize run test format format-check deps clean install uninstall

all: build

deps:
	@sh tools/ensure-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVARNOKIN_SANITIZE=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)

# The program plays in a folder of the user's own, filled from data/ on first use, so that
# learning and saved games never edit the shipped files.
run: build
	@mkdir -p $(RUN_DIR)
	@cp -R -n data/. $(RUN_DIR)/
	@cd $(RUN_DIR) && VARNOKIN_PATH=$(RUN_DIR)/ $(CURDIR)/$(BUILD)/varnokin

format:
	@clang-format -i $(SOURCES)

format-check:
	@clang-format --dry-run -Werror $(SOURCES)

test: deps format-check build sanitize
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# The shipped opening book, rebuilt from the opening lines of the shared data (data/book.md).
OPENINGS ?= $(CURDIR)/../shared/data/openings
.PHONY: book
book: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) --target varnokin-makebook -j $(JOBS)
	@$(BUILD)/varnokin-makebook $(OPENINGS)/openings_uci.tsv data

clean:
	rm -rf $(BUILD) $(SAN_BUILD)

# Installs the program (behind a launcher that gives each user a working folder), its tools,
# the manual page and the shipped data.
BINDIR     = $(DESTDIR)$(PREFIX)/bin
LIBEXECDIR = $(DESTDIR)$(PREFIX)/libexec/varnokin
SHAREDIR   = $(DESTDIR)$(PREFIX)/share/varnokin
MANDIR     = $(DESTDIR)$(PREFIX)/share/man/man6
TOOLS      = $(notdir $(basename $(wildcard tools/*.cpp)))

install: build
	install -d $(BINDIR) $(LIBEXECDIR) $(SHAREDIR) $(MANDIR)
	install -m 755 $(BUILD)/varnokin $(LIBEXECDIR)/varnokin
	sed -e 's|@SHARE@|$(PREFIX)/share/varnokin|' -e 's|@LIBEXEC@|$(PREFIX)/libexec/varnokin|' \
	  tools/launcher.sh.in > $(BINDIR)/varnokin
	chmod 755 $(BINDIR)/varnokin
	for t in $(TOOLS); do install -m 755 $(BUILD)/varnokin-$$t $(BINDIR)/varnokin-$$t; done
	cp -R data/. $(SHAREDIR)/
	install -m 644 doc/varnokin.6 $(MANDIR)/varnokin.6

uninstall:
	rm -f $(BINDIR)/varnokin $(MANDIR)/varnokin.6
	for t in $(TOOLS); do rm -f $(BINDIR)/varnokin-$$t; done
	rm -rf $(LIBEXECDIR) $(SHAREDIR)
