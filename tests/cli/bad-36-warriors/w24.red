;name w24
;assert 1
 dat 0, 0
