# Tile is Tk's own ttk; the runtime registers it as the static package "tile".
package ifneeded tile 0.8.6 [list load {} tile]
