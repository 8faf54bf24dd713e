# Varnokin: `make run` builds and starts the program, `make test` builds and runs every test.

BUILD     ?= build
SAN_BUILD ?= build-san
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
RUN_DIR   ?= $(abspath $(BUILD))/run
PREFIX    ?= /usr/local

# make test and CI stop on any compiler warning; a plain build only reports them (and keeps
# the folder's setting, so that make run after make test rebuilds nothing).
WERROR ?=
WERROR_OPTION = $(if $(WERROR),-DVARNOKIN_WERROR=$(WERROR))

SOURCES = $(shell find src tests tools -name '*.cpp' -o -name '*.h' | grep -v '^tests/fuzz/corpus')

.PHONY: all build sanitize run test format format-check deps clean install uninstall

all: build

deps:
	@sh tools/ensure-deps.sh

# The release build is profile-guided (PGO=OFF builds it without): an instrumented copy is
# built and trained first, in $(BUILD)/pgo, whenever a source has changed.
PGO ?= ON

# NATIVE=1 compiles for this machine's processor only (-march=native): for local matches and
# measurements, never for make install.
NATIVE ?=
ifneq ($(NATIVE),)
ifneq ($(filter install,$(MAKECMDGOALS)),)
$(error make install builds for any x86-64 processor: leave NATIVE unset)
endif
endif

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(WERROR_OPTION) \
  -DVARNOKIN_PGO=$(PGO) -DVARNOKIN_PGO_JOBS=$(JOBS) -DVARNOKIN_NATIVE=$(if $(NATIVE),ON,OFF) \
  >/dev/null

build: deps
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS)

sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVARNOKIN_SANITIZE=ON \
	  $(WERROR_OPTION) -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)

# The program plays in a folder of the user's own, filled from data/ on first use, so that
# learning and saved games never edit the shipped files. Only the program is built, and its
# build says nothing but warnings and errors. Its exit status 1 is the normal end of a game
# (QUIT, EXIT, RESIGN), so 0 and 1 are success and any other status (2 for missing weights)
# is passed on.
run: deps
	@$(CONFIGURE)
	@echo "Building $(BUILD)/varnokin"
	@cmake --build $(BUILD) --target varnokin -j $(JOBS) >/dev/null
	@mkdir -p $(RUN_DIR)
	@cp -R -n data/. $(RUN_DIR)/
	@cd $(RUN_DIR) && VARNOKIN_PATH=$(RUN_DIR)/ $(abspath $(BUILD))/varnokin; \
	  status=$$?; [ $$status -le 1 ] || exit $$status

format:
	@clang-format -i $(SOURCES)

format-check:
	@clang-format --dry-run -Werror $(SOURCES)

test: WERROR = ON
# The bench's node total is checked against the commit log once, in the build without
# sanitizers (tests/bench_signature.sh says what to do when they differ).
test: deps format-check build sanitize
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@sh tests/bench_signature.sh $(BUILD)/varnokin-bench $(CURDIR)
	@cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# The shipped opening book, rebuilt from the opening lines of the shared data and the engine's
# analysis (data/book.md); the analysis is kept in the build folder for the next rebuild.
OPENINGS ?= $(CURDIR)/../shared/data/openings
.PHONY: book
book: deps
	@$(CONFIGURE)
	@cmake --build $(BUILD) --target varnokin-makebook -j $(JOBS)
	@$(BUILD)/varnokin-makebook $(OPENINGS)/openings_uci.tsv data --cache $(BUILD)/book-analysis.tsv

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

# The fuzzing campaign: the libFuzzer programs of tests/fuzz (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) built in their own folder, each run for FUZZ_SECONDS seconds and
# FUZZ_RUNS inputs, whichever comes later, FUZZ_JOBS targets at a time and FUZZ_WORKERS
# processes a target (sharing its corpus and its inputs). The regression inputs are replayed by
# make test.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_RUNS    ?= 1000000
FUZZ_JOBS    ?= 8
FUZZ_WORKERS ?= 1
FUZZ_TARGETS ?= weights book fen epd pgn savegame cmdline loop
.PHONY: fuzz fuzz-build fuzz-deps
fuzz-deps: deps
	@command -v clang++ >/dev/null 2>&1 && \
	  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || \
	  { [ "$$(id -u)" = "0" ] && apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-dev; } || \
	  { echo "make fuzz needs clang++ and its libFuzzer runtime (libclang-rt-dev)" >&2; exit 1; }

fuzz-build: fuzz-deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O2 -g" -DVARNOKIN_SANITIZE=ON -DVARNOKIN_FUZZ=ON \
	  -DVARNOKIN_TESTS=OFF >/dev/null
	@nice cmake --build $(FUZZ_BUILD) -j $(FUZZ_JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))

fuzz: fuzz-build
	@tests/fuzz/campaign.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_RUNS) $(FUZZ_JOBS) \
	  $(FUZZ_WORKERS) $(FUZZ_TARGETS)
