#!/usr/bin/env python3
"""Plays short games between the Debian engines phalanx and gnuchess, each from its own opening
book at a fast clock, and prints each game's first PLIES moves in coordinates, one game a line
(the form SCANBOOK and the book's coverage test read).

    tools/engine-openings.py GAMES PLIES [JOBS] > games.txt

Pairings cycle through phalanx-gnuchess, gnuchess-phalanx, phalanx-phalanx and
gnuchess-gnuchess. Only the engines' own moves are played, so no board is kept here."""
import subprocess, sys
from concurrent.futures import ThreadPoolExecutor

GNU_BOOK = "/usr/share/games/gnuchess/book.bin"


class Engine:
    def __init__(self, command):
        self.p = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def send(self, s):
        self.p.stdin.write(s + "\n")

    def close(self):
        try:
            self.send("quit")
        except Exception:
            pass
        self.p.wait(5)


class Uci(Engine):
    def __init__(self):
        super().__init__(["/usr/games/gnuchess", "--uci"])
        self.send("uci")
        self.wait("uciok")
        self.send("setoption name BookFile value " + GNU_BOOK)
        self.send("setoption name OwnBook value true")
        self.send("isready")
        self.wait("readyok")

    def wait(self, word):
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise EOFError
            if line.split() and line.split()[0] == word:
                return line

    def move(self, moves):
        self.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
        self.send("go movetime 100")
        return self.wait("bestmove").split()[1]


class Xboard(Engine):
    def __init__(self):
        super().__init__(["/usr/games/phalanx"])
        self.send("xboard\nprotover 2\nnew\nforce\nst 1\neasy")
        self.played = 0

    def move(self, moves):
        for m in moves[self.played:]:
            self.send(m)
        self.played = len(moves)
        self.send("go")
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise EOFError
            w = line.split()
            if len(w) >= 2 and w[0] == "move":
                self.send("force")
                self.played += 1
                return w[1]


def play(n, plies):
    kinds = [(Xboard, Uci), (Uci, Xboard), (Xboard, Xboard), (Uci, Uci)][n % 4]
    engines = [kinds[0](), kinds[1]()]
    moves = []
    try:
        for i in range(plies):
            m = engines[i % 2].move(moves)
            white = i % 2 == 0
            if m.rstrip("+#") in ("O-O", "0-0"):
                m = "e1g1" if white else "e8g8"
            elif m.rstrip("+#") in ("O-O-O", "0-0-0"):
                m = "e1c1" if white else "e8c8"
            if len(m) < 4 or m in ("(none)", "0000"):
                break
            moves.append(m[:5])
    except EOFError:
        pass
    finally:
        for e in engines:
            e.close()
    return " ".join(moves)


def main():
    games, plies = int(sys.argv[1]), int(sys.argv[2])
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    with ThreadPoolExecutor(max_workers=min(jobs, 4)) as pool:
        for line in pool.map(lambda n: play(n, plies), range(games)):
            if line:
                print(line, flush=True)


if __name__ == "__main__":
    main()
