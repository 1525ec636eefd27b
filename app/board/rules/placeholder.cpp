// Board rules and the computer player live here.
