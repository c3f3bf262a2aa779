;name w26
;assert 1
 dat 0, 0
