"""The game's colours. Screens that draw texts and flat shapes use the same
values (they are listed in assets/README.md)."""

# Backgrounds
BG_TOP = '#2B1C86'
BG_MID = '#4B32C8'
BG_BOTTOM = '#1C8FE6'
BOARD_BG_TOP = '#0B1E5B'
BOARD_BG_MID = '#15408F'
BOARD_BG_BOTTOM = '#1D6BD0'

# Board plate
PLATE = '#2C74EA'
PLATE_LIGHT = '#5B9CFF'
PLATE_DARK = '#1646A8'
HOLE = '#0A1A4A'

# Tokens
RED = '#F23B3B'
RED_LIGHT = '#FF8A7E'
RED_DARK = '#A8141C'
YELLOW = '#FFC629'
YELLOW_LIGHT = '#FFF0A0'
YELLOW_DARK = '#D98200'

# Gold (stars, coins, win ribbon, turn marker)
GOLD = '#FFCF3A'
GOLD_LIGHT = '#FFF3B0'
GOLD_DARK = '#D9860B'
GOLD_DEEP = '#9C5A00'

# Panels and texts
PANEL = '#FFF8EC'
PANEL_EDGE = '#EAD7B4'
PANEL_DARK = '#2A2470'
PANEL_DARK_EDGE = '#5048B8'
TEXT_DARK = '#3A2A5C'
TEXT_MUTED = '#7D7096'
TEXT_LIGHT = '#FFFFFF'
TEXT_ACCENT = '#FFD54A'

# Buttons: (top, bottom, lip)
BUTTONS = {
    'green': ('#7BE15A', '#34B83C', '#1F7F2A'),
    'blue': ('#6CC8FF', '#2A86E8', '#1A55A8'),
    'red': ('#FF7A6E', '#E5383B', '#9E1B25'),
    'orange': ('#FFC45A', '#FF8A1F', '#B85A08'),
    'grey': ('#C9CFDA', '#9098AA', '#5E6578'),
}

# Avatars
SKINS = ['#FFDDC2', '#F6C6A0', '#E8AE84', '#C98A5E', '#9C6441', '#6E4329', '#FFE3B3']
HAIRS = ['#2B1D14', '#5A3520', '#8E5A2B', '#E0B155', '#C8452D', '#1E1E2A', '#9B9B9B',
         '#F27BB5', '#4C7BE8', '#F5E6C8']
AVATAR_BGS = ['#6FD3FF', '#FF9BB3', '#B79CFF', '#7FE3A8', '#FFC46B', '#FF8A6B', '#79A7FF',
              '#5CE0D2', '#F7E36B', '#D49CFF', '#9BE36B', '#FFB0E0']
SHIRTS = ['#3D7BFF', '#FF5A5F', '#2EC27E', '#FFB020', '#8E5CFF', '#FF7AC6', '#24B5C9',
          '#4A4A68', '#F26B2E', '#FFFFFF']
